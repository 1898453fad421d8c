// Fuzzes the tool's inspecting commands over damaged models. Each input is loaded as a model file, as
// it is and with its checksum made right, into the tool's model view; what loads is dumped, checked
// and compared with itself, as text and as JSON, in memory. Every JSON output must be valid JSON, every
// text output free of control bytes other than its line ends (labels and names come from the file),
// and a model compared with itself keeps every name (that equals itself) of its bodies whose names are
// unique.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzModelAttribute.h"
#include "ModelView.h"
#include "Naming.h"
#include "Reports.h"
#include "TEVGNName.h"

namespace {

[[noreturn]] void Fail(const char* iWhat, const std::string& iDetail) {
  std::fprintf(stderr, "model view fuzzer: %s: %s\n", iWhat, iDetail.c_str());
  std::abort();
}

void CheckJson(const std::string& iText, const char* iWhat) {
  if (!nlohmann::json::accept(iText)) Fail(iWhat, "not valid JSON");
}

void CheckText(const std::string& iText, const char* iWhat) {
  for (const char byte : iText)
    if ((static_cast<unsigned char>(byte) < 0x20 && byte != '\n') || byte == 0x7f)
      Fail(iWhat, "a control byte in the text output");
}

void Check(const unsigned char* iBytes, std::size_t iSize) {
  tevgn::TraceCapture quiet;  // damaged models make the library trace; the traces are expected
  tevgn::ModelView view;
  std::string error;
  if (!view.LoadFromBytes(iBytes, iSize, "fuzz.model", error)) {
    if (error.empty()) Fail("a refused model without a message", "");
    return;
  }
  tevgn::ModelView again;
  if (!again.LoadFromBytes(iBytes, iSize, "fuzz.model", error)) Fail("a model loads only once", error);

  for (const bool json : {false, true}) {
    std::ostringstream dump;
    tevgn::WriteDump(view, nullptr, json, dump);
    std::ostringstream diff;
    tevgn::WriteDiff(view, again, tevgn::CompareModels(view, again, nullptr), json, diff);
    if (json) {
      CheckJson(dump.str(), "dump --json");
      CheckJson(diff.str(), "diff --json");
    } else {
      CheckText(dump.str(), "dump");
      CheckText(diff.str(), "diff");
    }
  }

  std::vector<tevgn::BodyCheck> checks;
  {
    tevgn::TraceCapture capture;
    for (const tevgn::BodyView& body : view.Bodies()) {
      capture.Clear();
      const bool ok = SUCCEEDED(tevgn::CheckBody(view.Model().GetBody(body.position)));
      std::vector<std::string> labels;
      for (const tevgn::CellView* cell : view.IdentifierOnlyCells(body)) labels.push_back(cell->label);
      std::vector<std::string> bare;
      for (const tevgn::CellView* cell : tevgn::CellsWithoutBoundary(view, body)) bare.push_back(cell->label);
      checks.push_back({&body, ok, capture.Traces(), labels, bare});
    }
  }
  std::ostringstream check;
  tevgn::WriteCheckJson(view, checks, check);
  CheckJson(check.str(), "check --json");

  // The model against itself: every named cell of a body whose name is unique finds its own name.
  std::map<std::string, int> bodiesByName;
  for (const tevgn::BodyView& body : view.Bodies()) ++bodiesByName[body.name];
  for (const tevgn::BodyStability& body : tevgn::CompareModels(view, again, nullptr)) {
    if (!body.oldBody || bodiesByName[body.oldBody->name] != 1) continue;
    if (!body.newBody) Fail("a body is not found again", body.oldBody->name);
    if (!body.report) continue;  // a body whose names cannot be read is reported so, not judged
    for (const TEVGNStabilityLine& line : body.report->Lines()) {
      if (!line.oldPosition) continue;
      const tevgn::CellView& cell = body.oldBody->cells[static_cast<std::size_t>(line.oldPosition - 1)];
      // A damaged name may not equal itself (the library's verdict): only the others must be found.
      bool self = false;
      if (!cell.name || FAILED(cell.name->IsEqual(cell.name, self)) || !self) continue;
      if (line.verdict != tevgn::Stability::kKept && line.verdict != tevgn::Stability::kAmbiguous)
        Fail("a name is not found again in the same model", cell.label);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzModelAttribute::Register();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* iData, std::size_t iSize) {
  FuzzWithFixedChecksum(iData, iSize, &Check);
  return 0;
}
