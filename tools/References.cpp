#include "References.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <span>

#include "JsonText.h"
#include "JsonWriter.h"
#include "Naming.h"
#include "Reports.h"
#include "TEVGNNameManager.h"
#include "TEVGNRefPtr.h"
#include "TEVGNSession.h"
#include "Traces.h"

namespace tevgn {

namespace {

using Role = TEVGNQualifiedReference::Role;

// A record starts with these bytes (the library's magic): no hex text and no JSON text does.
constexpr char kRecordStart[] = "TEVGNQR";

const BodyView* BodyOf(const ModelView& iModel, const CellView& iCell) {
  for (const BodyView& body : iModel.Bodies())
    if (!body.cells.empty() && &iCell >= body.cells.data() && &iCell < body.cells.data() + body.cells.size())
      return &body;
  return nullptr;
}

// The library's resolver over one body, with the name manager it reads the names through.
bool IndexBody(const ModelView& iModel, const BodyView& iBody, TEVGNResolver& oResolver,
               std::string& oError) {
  TraceCapture capture;
  TEVGNRefPtr<TEVGNNameManager> manager;
  TEVGNSession session;
  if (FAILED(session.CreateNameManager(manager.Out())) || !manager) {
    oError = "the library gave no name manager";
    return false;
  }
  if (FAILED(oResolver.Index(iModel.Model().GetBody(iBody.position), *manager))) {
    oError = "the cells of body " + Printable(iBody.name) + " cannot be indexed";
    for (const TEVSysTrace& trace : capture.Traces()) oError += "\n  " + DescribeTrace(trace);
    return false;
  }
  return true;
}

// The JSON form's members that repeat its record: what the record says, as the form writes it.
nlohmann::json Described(const TEVGNQualifiedReference& iReference) {
  nlohmann::json groups = nlohmann::json::array();
  for (const TEVGNQualifiedReference::Group& group : iReference.neighbourhood)
    groups.push_back({{"role", RoleName(group.role)}, {"names", group.names}});
  return {{"kind", DimensionName(iReference.kind)},
          {"name", iReference.name},
          {"strong", iReference.strong},
          {"neighbourhood", groups}};
}

bool ReadJsonForm(const std::string& iText, const std::string& iPath, TEVGNQualifiedReference& oReference,
                  std::string& oBody, std::string& oError) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(iText);
  } catch (const nlohmann::json::parse_error& error) {
    const std::size_t offset = error.byte > 0 ? error.byte - 1 : 0;
    const TextPosition at = PositionOfOffset(iText, std::min(offset, iText.size()));
    const std::string what = error.what();
    // The parser's words without its own position ("... at line 3, column 14: syntax error ...").
    const std::size_t column = what.find("column ");
    const std::size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
    oError = iPath + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
             ": not JSON: " + (colon == std::string::npos ? what : what.substr(colon + 2));
    return false;
  } catch (const nlohmann::json::exception& error) {
    // Valid JSON that the parser cannot hold, such as a number beyond a double's range.
    const std::string what = error.what();
    const std::size_t bracket = what.find("] ");
    oError = iPath + ": not a reference: " + (bracket == std::string::npos ? what : what.substr(bracket + 2));
    return false;
  }
  const auto refuse = [&](const JsonPath& iWhere, const std::string& iWhat) {
    const TextPosition at = PositionOfOffset(iText, OffsetOfPath(iText, iWhere));
    oError = iPath + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + iWhat;
    return false;
  };
  if (!document.is_object()) return refuse(JsonPath(), "a reference's JSON form is an object");
  if (!document.contains("format") || document["format"] != 1)
    return refuse(JsonPath().Key("format"), "the JSON form needs \"format\": 1");
  const auto record = document.find("record");
  if (record == document.end() || !record->is_string())
    return refuse(JsonPath().Key("record"), "the JSON form needs its \"record\", in hex");
  std::vector<std::uint8_t> bytes;
  if (!FromHex(record->get<std::string>(), bytes))
    return refuse(JsonPath().Key("record"), "the \"record\" is not hex (pairs of 0-9, a-f)");
  std::string why;
  TraceCapture quiet;  // a refused record is reported here, not as library traces
  if (FAILED(TEVGNQualifiedReference::Read(std::span<const std::uint8_t>(bytes), oReference, why)))
    return refuse(JsonPath().Key("record"), "the \"record\" is refused: " + why);
  // The members beside the record are there for people to read; one that says otherwise than the record
  // was edited, and the form is refused rather than either side being believed.
  const nlohmann::json described = Described(oReference);
  for (const auto& [key, value] : described.items()) {
    if (!document.contains(key) || document[key] != value) {
      oReference = TEVGNQualifiedReference();
      return refuse(JsonPath().Key(key), "\"" + key + "\" does not say what the record says");
    }
  }
  const auto body = document.find("body");
  if (body != document.end() && body->is_string()) oBody = body->get<std::string>();
  return true;
}

void WriteCandidates(JsonWriter& ioJson, const BodyView& iBody,
                     const std::vector<TEVGNResolution::Candidate>& iCandidates) {
  ioJson.BeginArray();
  for (const TEVGNResolution::Candidate& candidate : iCandidates) {
    ioJson.BeginObject();
    ioJson.Member("cell", iBody.cells[static_cast<std::size_t>(candidate.position - 1)].label);
    ioJson.Key("score");
    ioJson.Fraction(candidate.score);
    ioJson.Member("found", candidate.found);
    ioJson.Member("stored", candidate.stored);
    ioJson.EndObject();
  }
  ioJson.EndArray();
}

std::string TextCandidates(const BodyView& iBody,
                           const std::vector<TEVGNResolution::Candidate>& iCandidates) {
  std::string text;
  for (const TEVGNResolution::Candidate& candidate : iCandidates) {
    char score[16];
    std::snprintf(score, sizeof score, "%.3f", candidate.score);
    text += "\n    " + Printable(iBody.cells[static_cast<std::size_t>(candidate.position - 1)].label) + "  " +
            score + "  (" + std::to_string(candidate.found) + " of " + std::to_string(candidate.stored) +
            " neighbours)";
  }
  return text;
}

}  // namespace

const char* VerdictName(TEVGNResolution::Outcome iOutcome) {
  switch (iOutcome) {
    case TEVGNResolution::Outcome::kResolved:
      return "resolved";
    case TEVGNResolution::Outcome::kAmbiguous:
      return "ambiguous";
    case TEVGNResolution::Outcome::kLost:
      break;
  }
  return "lost";
}

const char* BasisName(TEVGNResolution::Basis iBasis) {
  switch (iBasis) {
    case TEVGNResolution::Basis::kEqualName:
      return "equal_name";
    case TEVGNResolution::Basis::kRelatedName:
      return "related_name";
    case TEVGNResolution::Basis::kNeighbourhood:
      break;
  }
  return "neighbourhood";
}

const char* RoleName(TEVGNQualifiedReference::Role iRole) {
  switch (iRole) {
    case Role::kOuterLoop:
      return "outer_loop";
    case Role::kInnerLoop:
      return "inner_loop";
    case Role::kAdjacentFaces:
      return "adjacent_faces";
    case Role::kFaces:
      return "faces";
    case Role::kEdges:
      return "edges";
    case Role::kVertices:
      return "vertices";
    case Role::kShell:
      return "shell";
  }
  return "unknown";
}

std::string ToHex(const std::vector<std::uint8_t>& iBytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * iBytes.size());
  for (const std::uint8_t byte : iBytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

bool FromHex(std::string_view iText, std::vector<std::uint8_t>& oBytes) {
  oBytes.clear();
  int high = -1;
  for (const char c : iText) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return false;
    if (high < 0) {
      high = digit;
    } else {
      oBytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return high < 0;
}

bool MakeReference(const ModelView& iModel, const CellView& iCell, TEVGNQualifiedReference& oReference,
                   std::string& oError) {
  const BodyView* body = BodyOf(iModel, iCell);
  if (!body) {
    oError = "the cell " + Printable(iCell.label) + " belongs to no body of the model";
    return false;
  }
  if (!iCell.name) {
    oError = "the cell " + Printable(iCell.label) + " has no name, and so no reference";
    return false;
  }
  TEVGNResolver resolver;
  if (!IndexBody(iModel, *body, resolver, oError)) return false;
  TraceCapture capture;
  if (FAILED(resolver.CreateReference(iCell.position, oReference))) {
    oError = "the library made no reference of " + Printable(iCell.label);
    for (const TEVSysTrace& trace : capture.Traces()) oError += "\n  " + DescribeTrace(trace);
    return false;
  }
  return true;
}

void WriteReferenceJson(const ModelView& iModel, const CellView& iCell,
                        const TEVGNQualifiedReference& iReference, const std::vector<std::uint8_t>& iRecord,
                        std::ostream& iOut) {
  const BodyView* body = BodyOf(iModel, iCell);
  JsonWriter json(iOut);
  json.BeginObject();
  json.Member("format", kJsonFormat);
  json.Member("model", iModel.Path());
  json.Member("body", body ? body->name : std::string());
  json.Member("cell", iCell.label);
  json.Member("kind", DimensionName(iReference.kind));
  json.Key("name");
  json.BeginArray();
  for (const std::string& text : iReference.name) json.String(text);
  json.EndArray();
  json.Key("strong");
  json.Bool(iReference.strong);
  json.Key("neighbourhood");
  json.BeginArray();
  for (const TEVGNQualifiedReference::Group& group : iReference.neighbourhood) {
    json.BeginObject();
    json.Member("role", RoleName(group.role));
    json.Key("names");
    json.BeginArray();
    for (const std::vector<std::string>& neighbour : group.names) {
      json.BeginArray();
      for (const std::string& text : neighbour) json.String(text);
      json.EndArray();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Member("record", ToHex(iRecord));
  json.EndObject();
  json.Finish();
}

bool ReadReference(const std::string& iBytes, const std::string& iPath, TEVGNQualifiedReference& oReference,
                   std::string& oBody, std::string& oError) {
  oReference = TEVGNQualifiedReference();
  oBody.clear();
  std::vector<std::uint8_t> record;
  const std::size_t first = iBytes.find_first_not_of(" \t\r\n");
  if (iBytes.compare(0, sizeof kRecordStart - 1, kRecordStart) == 0) {
    record.assign(iBytes.begin(), iBytes.end());
  } else if (first != std::string::npos && iBytes[first] == '{') {
    return ReadJsonForm(iBytes, iPath, oReference, oBody, oError);
  } else if (first == std::string::npos) {
    oError = iPath + ": empty: no reference";
    return false;
  } else if (!FromHex(iBytes, record)) {
    oError = iPath + ": neither a reference record, nor its hex, nor its JSON form";
    return false;
  }
  std::string why;
  TraceCapture quiet;  // a refused record is reported here, not as library traces
  if (FAILED(TEVGNQualifiedReference::Read(std::span<const std::uint8_t>(record), oReference, why))) {
    oError = iPath + ": " + why;
    return false;
  }
  return true;
}

bool ResolveReference(const ModelView& iModel, const BodyView& iBody,
                      const TEVGNQualifiedReference& iReference, TEVGNResolution& oResolution,
                      std::string& oError) {
  TEVGNResolver resolver;
  if (!IndexBody(iModel, iBody, resolver, oError)) return false;
  TraceCapture capture;
  if (FAILED(resolver.Resolve(iReference, oResolution))) {
    oError = "the library cannot resolve the reference in body " + Printable(iBody.name);
    return false;
  }
  return true;
}

void WriteReferenceResolution(const ModelView& iModel, const BodyView& iBody, const std::string& iRefPath,
                              const TEVGNQualifiedReference& iReference, const TEVGNResolution& iResolution,
                              bool iJson, std::ostream& iOut) {
  const CellView* cell =
      iResolution.position > 0 ? &iBody.cells[static_cast<std::size_t>(iResolution.position - 1)] : nullptr;
  if (!iJson) {
    iOut << Printable(iRefPath) << ": " << DimensionName(iReference.kind) << " "
         << Printable(JoinStrings(iReference.name)) << (iReference.strong ? ", strong" : ", weak") << "\n";
    iOut << "  in body " << Printable(iBody.name) << " of " << Printable(iModel.Path()) << ": "
         << VerdictName(iResolution.outcome);
    if (cell) iOut << " " << Printable(cell->label);
    iOut << "\n";
    if (!iResolution.candidates.empty())
      iOut << "  candidates, best first:" << TextCandidates(iBody, iResolution.candidates) << "\n";
    if (!iResolution.suggestions.empty())
      iOut << "  suggestions (offered, not taken):" << TextCandidates(iBody, iResolution.suggestions) << "\n";
    iOut << "  why: " << Printable(iResolution.why) << "\n";
    return;
  }
  JsonWriter json(iOut);
  json.BeginObject();
  json.Member("format", kJsonFormat);
  json.Member("model", iModel.Path());
  json.Member("reference", iRefPath);
  json.Member("body", iBody.name);
  json.Member("kind", DimensionName(iReference.kind));
  json.Key("name");
  json.BeginArray();
  for (const std::string& text : iReference.name) json.String(text);
  json.EndArray();
  json.Key("strong");
  json.Bool(iReference.strong);
  json.Member("verdict", VerdictName(iResolution.outcome));
  json.Member("basis", BasisName(iResolution.basis));
  json.Key("cell");
  if (cell) {
    json.String(cell->label);
  } else {
    json.Null();
  }
  json.Key("margin");
  json.Fraction(iResolution.margin);
  json.Key("candidates");
  WriteCandidates(json, iBody, iResolution.candidates);
  json.Key("suggestions");
  WriteCandidates(json, iBody, iResolution.suggestions);
  json.Key("deciders");
  json.BeginArray();
  for (const TEVGNResolution::Decider& decider : iResolution.deciders) {
    json.BeginObject();
    json.Member("role", RoleName(decider.role));
    json.Key("name");
    json.BeginArray();
    for (const std::string& text : decider.name) json.String(text);
    json.EndArray();
    json.Key("weight");
    json.Fraction(decider.weight);
    json.EndObject();
  }
  json.EndArray();
  json.Member("why", iResolution.why);
  json.EndObject();
  json.Finish();
}

}  // namespace tevgn
