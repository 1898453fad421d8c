/*
 * Makes, stores, reads and resolves qualified references to cells. Making and resolving both index
 * one body of the model in a resolver first, and the cell positions that the resolver takes and
 * returns count from 1 within that body. Reading accepts a binary record, its hex text or a JSON
 * form, and all three end in the same reference object. The rest puts a resolution into words or
 * JSON, where CellLabels and NameOrigins translate the names of deciding neighbours into cell
 * labels and the bodies that first carried them. Library calls that can fail run under a
 * TraceCapture, so their traces do not reach an outer capture.
 */
#include "References.h"

#include <algorithm>
#include <cstdio>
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

// Finds the body by the cell's address, so the cell must be an element of this model's own
// vectors; a copy of a CellView gives null.
const BodyView* BodyOf(const ModelView& iModel, const CellView& iCell) {
  for (const BodyView& body : iModel.Bodies())
    if (!body.cells.empty() && &iCell >= body.cells.data() && &iCell < body.cells.data() + body.cells.size())
      return &body;
  return nullptr;
}

// The library's resolver over one body, with the name manager it reads the names through.
bool IndexBody(const ModelView& iModel, const BodyView& iBody, TEVGNResolver& oResolver,
               std::string& oError) {
  // Alive during both library calls, so that the traces of a failed Index can be added to the
  // message.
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

// The members the tool writes before the library's JSON form of a reference: where it was made.
constexpr std::string_view kOwnKeys[] = {"format", "model", "body", "cell"};

void WriteCandidates(JsonWriter& ioJson, const BodyView& iBody,
                     const std::vector<TEVGNResolution::Candidate>& iCandidates) {
  ioJson.BeginArray();
  for (const TEVGNResolution::Candidate& candidate : iCandidates) {
    ioJson.BeginObject();
    // Candidate positions count from 1 and the vector from 0. The body must be the one the
    // reference was resolved in, or the label belongs to another cell.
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
    // The text form rounds the score to three decimals, so two candidates may look equal here and
    // still be ranked.
    std::snprintf(score, sizeof score, "%.3f", candidate.score);
    text += "\n    " + Printable(iBody.cells[static_cast<std::size_t>(candidate.position - 1)].label) + "  " +
            score + "  (" + std::to_string(candidate.found) + " of " + std::to_string(candidate.stored) +
            " neighbours)";
  }
  return text;
}

// What a group of neighbours holds, in words, and the dimension of its cells.
struct RoleWords {
  const char* one;
  const char* many;
  int dimension;
};
// The dimension must match that of the named cells, since it is part of the key under which
// CellLabels and NameOrigins look a name up.
RoleWords WordsOf(Role iRole) {
  switch (iRole) {
    case Role::kVertices:
      return {"vertex", "vertices", 0};
    case Role::kEdges:
    case Role::kOuterLoop:
    case Role::kInnerLoop:
      return {"edge", "edges", 1};
    case Role::kFaces:
    case Role::kAdjacentFaces:
    case Role::kShell:
      // The face roles share the return below, which also answers a value outside the enumeration.
      break;
  }
  return {"face", "faces", 2};
}

// The key of a name among the cells of one dimension: the dimension, then each string ended by a NUL
// (which no string holds), in the name's order.
std::string LabelKey(int iDimension, const std::vector<std::string>& iName) {
  // Dimension 2 with the strings "a" and "b" gives '2', 'a', NUL, 'b', NUL. The NULs keep that
  // name apart from the single string "ab", and the leading digit keeps a face apart from an edge
  // of equal name.
  std::string key(1, static_cast<char>('0' + iDimension));
  for (const std::string& text : iName) {
    key += text;
    key += '\0';
  }
  return key;
}

}  // namespace

// Maps each name to the labels of the cells in this body that carry it. Cells of one dimension
// with the same name cannot be told apart by it, so their labels are joined: "Box.1" and "Box.2"
// become "Box.1/Box.2".
CellLabels::CellLabels(const BodyView& iBody) {
  for (const CellView& cell : iBody.cells) {
    if (!cell.name) continue;
    std::string& labels = _labels[LabelKey(cell.dimension, *cell.strings)];
    labels += (labels.empty() ? "" : "/") + cell.label;
  }
}

std::string CellLabels::Of(int iDimension, const std::vector<std::string>& iName) const {
  const auto found = _labels.find(LabelKey(iDimension, iName));
  // A decider's name may be on no cell of this body; its own strings then stand in for the label.
  return Printable(found == _labels.end() ? JoinStrings(iName) : found->second);
}

std::string DecidersLine(const TEVGNResolution& iResolution, const CellLabels& iLabels,
                         const NameOrigins* iOrigins) {
  // An empty result means that there is no line to print, so callers need not add the opening
  // words themselves.
  if (iResolution.deciders.empty()) return {};
  // Only a resolved answer was decided; in another the deciders are what the best alone has.
  return (iResolution.outcome == TEVGNResolution::Outcome::kResolved ? "decided by "
                                                                     : "the best alone has ") +
         DecidedBy(iResolution.deciders, iLabels, iOrigins);
}

// Remembers, for each name, the first body in model order that carries it: try_emplace leaves an
// existing entry alone, so later bodies that inherit the name do not take it over. The entries
// point into the model, which must outlive this object.
NameOrigins::NameOrigins(const ModelView& iModel) {
  for (const BodyView& body : iModel.Bodies())
    for (const CellView& cell : body.cells)
      if (cell.name) _first.try_emplace(LabelKey(cell.dimension, *cell.strings), &body);
}

const BodyView* NameOrigins::Of(int iDimension, const std::vector<std::string>& iName) const {
  const auto found = _first.find(LabelKey(iDimension, iName));
  return found == _first.end() ? nullptr : found->second;
}

std::string DecidedBy(const std::vector<TEVGNResolution::Decider>& iDeciders, const CellLabels& iLabels,
                      const NameOrigins* iOrigins) {
  // The deciders grouped by role, in the order the resolver gives them.
  std::vector<std::pair<Role, std::vector<std::string>>> groups;
  for (const TEVGNResolution::Decider& decider : iDeciders) {
    // Only neighbouring deciders of equal role are merged. A role that comes back after another
    // one opens a second group, which keeps the resolver's order.
    if (groups.empty() || groups.back().first != decider.role) groups.push_back({decider.role, {}});
    groups.back().second.push_back(iLabels.Of(WordsOf(decider.role).dimension, decider.name));
  }
  std::string text;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const RoleWords words = WordsOf(groups[g].first);
    const std::vector<std::string>& labels = groups[g].second;
    // Edges A, B and C followed by face D read "its edges A, B and C; its face D". The noun
    // follows the number of labels in the group.
    text += std::string(g ? "; " : "") + "its " + (labels.size() == 1 ? words.one : words.many);
    for (std::size_t k = 0; k < labels.size(); ++k)
      text += std::string(k == 0 ? " " : k + 1 == labels.size() ? " and " : ", ") + labels[k];
  }
  if (iOrigins) {
    // The operations in the order the deciders first name them, each once.
    std::vector<const BodyView*> made;
    for (const TEVGNResolution::Decider& decider : iDeciders) {
      const BodyView* body = iOrigins->Of(WordsOf(decider.role).dimension, decider.name);
      // Names that no body carries are left out, and a body already listed is not repeated. The
      // linear search keeps the order of first mention, which a set would lose.
      if (body && std::find(made.begin(), made.end(), body) == made.end()) made.push_back(body);
    }
    for (std::size_t b = 0; b < made.size(); ++b) {
      // Three bodies read "; names made by Box, Cut and Fillet", each followed by its operation's
      // UUID when the model gives one.
      text += b == 0 ? "; names made by " : b + 1 == made.size() ? " and " : ", ";
      text += Printable(made[b]->name);
      if (!made[b]->operation.empty()) text += " (" + made[b]->operation + ")";
    }
  }
  return text;
}

const char* VerdictName(TEVGNResolution::Outcome iOutcome) {
  switch (iOutcome) {
    case TEVGNResolution::Outcome::kResolved:
      return "resolved";
    case TEVGNResolution::Outcome::kAmbiguous:
      return "ambiguous";
    case TEVGNResolution::Outcome::kLost:
      // Leaves the switch for the last return, so a value outside the enumeration also reads
      // "lost" and the function always returns a string.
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
  const char* name = TEVGNQualifiedReference::RoleName(iRole);
  // The library may return null for a role, and the JSON writer is given text in either case.
  return name ? name : "unknown";
}

std::string ToHex(const std::vector<std::uint8_t>& iBytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * iBytes.size());
  for (const std::uint8_t byte : iBytes) {
    // High half first: the byte 0x4f gives '4' and then 'f', the order that FromHex expects.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

// Decodes pairs of digits in either case and skips blanks and line ends, even between the two
// digits of a byte. On false, oBytes may hold the bytes decoded so far; a text without digits
// succeeds with no bytes.
bool FromHex(std::string_view iText, std::vector<std::uint8_t>& oBytes) {
  oBytes.clear();
  // The first digit of a pair waits here; -1 means that none is waiting. For "4f", 4 waits until
  // 'f' completes 4 * 16 + 15 = 79.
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
  // A digit still waiting means an odd count, half a byte, and the text is refused.
  return high < 0;
}

bool MakeReference(const ModelView& iModel, const CellView& iCell, TEVGNQualifiedReference& oReference,
                   std::string& oError) {
  // The body and the name are checked before IndexBody, so a cell that can have no reference is
  // refused without indexing a body.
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
  // A new capture, because the one in IndexBody ended with that call; this one collects only what
  // CreateReference reports.
  TraceCapture capture;
  if (FAILED(resolver.CreateReference(iCell.position, oReference))) {
    oError = "the library made no reference of " + Printable(iCell.label);
    for (const TEVSysTrace& trace : capture.Traces()) oError += "\n  " + DescribeTrace(trace);
    return false;
  }
  return true;
}

bool WriteReferenceJson(const ModelView& iModel, const CellView& iCell,
                        const TEVGNQualifiedReference& iReference, std::ostream& iOut, std::string& oError) {
  const BodyView* body = BodyOf(iModel, iCell);
  // These four members carry the keys of kOwnKeys, which ReadReferenceJson passes to the library.
  // A member added here must be added there too.
  std::vector<TEVGNQualifiedReference::JsonMember> own(4);
  own[0].key = "format";
  own[0].number = kJsonFormat;
  own[0].isNumber = true;
  own[1].key = "model";
  own[1].text = iModel.Path();
  own[2].key = "body";
  own[2].text = body ? body->name : std::string();
  own[3].key = "cell";
  own[3].text = iCell.label;
  std::string text;
  TraceCapture capture;
  // The form is built in a string first, so a failure leaves nothing half written on the output.
  if (FAILED(iReference.WriteJson(text, own))) {
    oError = "the library gives no JSON form of the reference of " + Printable(iCell.label);
    for (const TEVSysTrace& trace : capture.Traces()) oError += "\n  " + DescribeTrace(trace);
    return false;
  }
  iOut << text;
  iOut.flush();
  return true;
}

bool ReadReferenceJson(std::string_view iText, const std::string& iSource,
                       TEVGNQualifiedReference& oReference, std::string& oBody, std::string& oError) {
  // Cleared first, so an empty oBody after success means that the form gave no body name as text.
  oBody.clear();
  // Every refusal goes through here: it empties the reference, so that no partly read one is left
  // to the caller, and turns the byte offset into line and column.
  const auto refuse = [&](std::size_t iAt, const std::string& iWhat) {
    oReference = TEVGNQualifiedReference();
    // The offset is held to the end of the text, so an error reported beyond the last byte still
    // gives a position in it.
    const TextPosition at = PositionOfOffset(iText, std::min(iAt, iText.size()));
    oError = iSource + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + iWhat;
    return false;
  };
  std::vector<TEVGNQualifiedReference::JsonMember> own;
  std::string why;
  std::size_t at = 0;
  if (FAILED(TEVGNQualifiedReference::ReadJson(iText, kOwnKeys, oReference, own, why, at)))
    return refuse(at, why);
  for (const TEVGNQualifiedReference::JsonMember& member : own) {
    // The value must be a number: "format": "1", written as a string, is refused as well.
    if (member.key == "format" && !(member.isNumber && member.number == kJsonFormat))
      return refuse(member.at, "the JSON form needs \"format\": 1");
    if (member.key == "body" && !member.isNumber) oBody = member.text;
  }
  return true;
}

// Tells the three forms apart by their content, not by the file's name. The tests run from the
// most specific to the least: the record's first bytes, an opening brace after blanks, nothing but
// blanks, and then hex, which is tried on whatever is left.
bool ReadReference(const std::string& iBytes, const std::string& iPath, TEVGNQualifiedReference& oReference,
                   std::string& oBody, std::string& oError) {
  oReference = TEVGNQualifiedReference();
  oBody.clear();
  std::vector<std::uint8_t> record;
  const std::size_t first = iBytes.find_first_not_of(" \t\r\n");
  // The size less one leaves out the terminating NUL. The start must be at byte 0, as blanks are
  // skipped only for the text forms; input shorter than the start compares unequal.
  if (iBytes.compare(0, sizeof kRecordStart - 1, kRecordStart) == 0) {
    record.assign(iBytes.begin(), iBytes.end());
  } else if (first != std::string::npos && iBytes[first] == '{') {
    TraceCapture quiet;  // a refused form is reported here, not as library traces
    return ReadReferenceJson(iBytes, iPath, oReference, oBody, oError);
  } else if (first == std::string::npos) {
    oError = iPath + ": empty: no reference";
    return false;
  } else if (!FromHex(iBytes, record)) {
    oError = iPath + ": neither a reference record, nor its hex, nor its JSON form";
    return false;
  }
  std::string why;
  TraceCapture quiet;  // a refused record is reported here, not as library traces
  // The binary and the hex form meet here, so both pass the same checks of the library.
  if (FAILED(TEVGNQualifiedReference::Read(std::span<const std::uint8_t>(record), oReference, why))) {
    oError = iPath + ": " + why;
    return false;
  }
  return true;
}

// The bool tells only whether the library could index the body and run the resolver. Whether the
// cell was found is in oResolution.outcome, which callers must look at even after true.
bool ResolveReference(const ModelView& iModel, const BodyView& iBody,
                      const TEVGNQualifiedReference& iReference, TEVGNResolution& oResolution,
                      std::string& oError) {
  TEVGNResolver resolver;
  if (!IndexBody(iModel, iBody, resolver, oError)) return false;
  // Keeps the resolver's traces from an outer capture; unlike in MakeReference they are not added
  // to the message.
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
  // Position 1 is cells[0]; a position of 0 or less means that no cell was chosen, and gives null.
  const CellView* cell =
      iResolution.position > 0 ? &iBody.cells[static_cast<std::size_t>(iResolution.position - 1)] : nullptr;
  if (!iJson) {
    // The text form passes names, labels and paths through Printable, while the JSON form hands
    // the strings unchanged to its writer.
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
    if (!iResolution.deciders.empty()) {
      // Both lookups walk cells, this one those of the whole model, so they are built only when
      // there are deciders to describe.
      const NameOrigins origins(iModel);
      iOut << "  " << DecidersLine(iResolution, CellLabels(iBody), &origins) << "\n";
    }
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
  // The key is written in either case, with null when no cell was chosen, so readers find the same
  // members for each verdict.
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
  // Listed one by one with role, name strings and weight, in the resolver's order, where the text
  // form groups them by role and shows labels.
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
