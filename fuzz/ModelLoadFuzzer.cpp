// Fuzzes model loading. Each input is loaded as it is, and again with its checksum made right, so
// that damage past the checksum reaches the structure and record readers. The module is linked in, so
// name attributes are rebuilt through the creator it registered at load. A load either refuses the
// file (with a message and an empty model) or gives a model that saves, and whose saved file loads
// back into a model that saves to the very same bytes, without dropping anything.
//
// The one exception is a name attribute that a record could not give a name (a simple record with an
// empty text): it loads without a name, has no record to write (traced at the save), and is dropped by
// the next load. The model that this next load gives must then be stable as above.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzModelAttribute.h"
#include "TEVModelFile.h"
#include "TEVNUVAttrId.h"
#include "TEVSysBftier.h"

namespace {

[[noreturn]] void Fail(const char* iWhat, const std::string& iDetail) {
  std::fprintf(stderr, "model load fuzzer: %s: %s\n", iWhat, iDetail.c_str());
  std::abort();
}

// Name attributes without a name met by the saves since the last reset (their Stream traces 100).
int gNamelessSaved = 0;

void CountNameless(int iCode, const char* iName, void* /*iContext*/) {
  if (iCode == 100 && std::strcmp(iName, "TEVGNNameAttribute::Stream") == 0) ++gNamelessSaved;
}

std::vector<unsigned char> Saved(const TEVModel& iModel, const char* iWhat) {
  std::vector<unsigned char> bytes;
  std::string error;
  if (TEVModelFile::SaveToBytes(iModel, bytes, error) < 0) Fail(iWhat, error);
  return bytes;
}

void Load(const std::vector<unsigned char>& iBytes, TEVModel& oModel, TEVModelLoadReport& oReport) {
  if (TEVModelFile::LoadFromBytes(iBytes.data(), iBytes.size(), oModel, oReport) < 0)
    Fail("a saved model does not load", oReport.error);
}

void Check(const unsigned char* iBytes, std::size_t iSize) {
  TEVModel model;
  TEVModelLoadReport report;
  if (TEVModelFile::LoadFromBytes(iBytes, iSize, model, report) < 0) {
    if (report.error.empty() || model.GetBodyCount() != 0 || !report.dropped.empty())
      Fail("a refused file left state behind", report.error);
    return;
  }
  gNamelessSaved = 0;
  std::vector<unsigned char> saved = Saved(model, "a loaded model does not save");
  TEVModel again;
  TEVModelLoadReport againReport;
  Load(saved, again, againReport);
  if (gNamelessSaved > 0) {
    // Only those attributes may be lost, and what is left must be stable.
    if (againReport.dropped.empty()) Fail("a name attribute without a name loaded back", "");
    for (const TEVModelDroppedAttribute& dropped : againReport.dropped)
      if (dropped.identifier != "TEVGNNameAttribute")
        Fail("a saved model drops attributes", dropped.Describe());
    gNamelessSaved = 0;
    saved = Saved(again, "a reloaded model does not save");
    if (gNamelessSaved != 0) Fail("a name attribute without a name survived a reload", "");
    againReport = TEVModelLoadReport();
    Load(saved, again, againReport);
  }
  if (!againReport.dropped.empty()) Fail("a saved model drops attributes", againReport.dropped[0].Describe());
  if (Saved(again, "a reloaded model does not save") != saved)
    Fail("save, load, save does not give the same bytes", "");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzModelAttribute::Register();
  if (!TEVNUVAttributeDef::Find("TEVGNNameAttribute")) Fail("the module registered no name attribute", "");
  TEVSysBftierSetSink(&CountNameless, nullptr);  // traces are expected; the record would only grow
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* iData, std::size_t iSize) {
  FuzzWithFixedChecksum(iData, iSize, &Check);
  return 0;
}
