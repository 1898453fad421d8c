// What the inspecting commands print: a model's names (dump), the cells that a name designates in a
// model (resolve), the stability of names between two recomputes of a model (diff) and the check of its
// bodies (check), as text or as JSON. JSON is written as it is made, never built whole first; its layout
// is described in docs/json-output.md, with a JSON Schema per command.
#pragma once

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ModelView.h"
#include "TEVGNRefPtr.h"
#include "TEVGNStability.h"
#include "TEVSysBftier.h"

class TEVGNName;

namespace tevgn {

// The value of the "format" key that opens every JSON document the tool writes. It changes when a key is
// removed or changes its meaning; new keys may appear without a change.
inline constexpr int kJsonFormat = 1;

// A label, a name's string or a file name as the text outputs show it: labels and names come from the
// model file, so a control character (a terminal's escape sequence among them) or a byte that is not
// UTF-8 is written as \xHH, and a backslash is doubled only where it would otherwise read as the start
// of such an escape (before "x", another backslash or an escaped byte). A text without those bytes is
// shown as it is.
std::string Printable(std::string_view iText);

// The cells of a body grouped by equal names, and looked up by content (Reports.cpp).
class NameIndex;

// Every body (or the one named) and cell with its name, and which cells share one name attribute. The
// JSON gives each cell of a body with boundaries its boundary and neighbours; so does the text with
// iTopology.
void WriteDump(const ModelView& iModel, const BodyView* iOnly, bool iJson, std::ostream& iOut,
               bool iTopology = false);

// The cells of a body whose boundaries are incomplete: the faces without loops when some face of the body
// has them, then the edges without vertices when some edge has them. Empty for a body without boundaries.
std::vector<const CellView*> CellsWithoutBoundary(const ModelView& iModel, const BodyView& iBody);
// "its boundaries are incomplete: faces without loops: A.f5 A.f6; edges without vertices: A.e3".
std::string DescribeIncompleteBoundaries(const std::vector<const CellView*>& iCells);

// A name to look for: what the user wrote, and the name it stands for.
struct NameQuery {
  std::string shown;
  TEVGNRefPtr<TEVGNName> name;
  std::vector<std::string> strings;
};

// For each query, per body: the cells whose name equals it (several: ambiguous) and those whose name
// only matches it (shares a string).
void WriteResolve(const ModelView& iModel, const std::vector<NameQuery>& iQueries, const BodyView* iOnly,
                  bool iJson, std::ostream& iOut);

// The verdicts of the library's stability report (TEVGNStability.h), spelled as the JSON, the text and
// --fail-on write them: kept, kept_with_changes, ambiguous, related, lost, new.
using Stability = TEVGNVerdict;
inline constexpr std::size_t kStabilityCount = kTEVGNVerdictCount;
const char* StabilityName(Stability iStability);
// "final_result", "operation", "label", "unpaired".
const char* PairingName(TEVGNStabilityReport::Pairing iPairing);

// The version of the diff document's layout: 2 since its verdicts are the library's, judged by
// qualified references ("kept" means the neighbourhood is intact too; see docs/json-output.md).
inline constexpr int kDiffJsonFormat = 2;

// One pair of bodies and the library's report on it: the lines hold positions in the two bodies.
struct BodyStability {
  const BodyView* oldBody = nullptr;  // null: the body is only in the new model
  const BodyView* newBody = nullptr;  // null: the body is only in the old model
  TEVGNStabilityReport::Pairing pairing = TEVGNStabilityReport::Pairing::kUnpaired;
  std::shared_ptr<const TEVGNStabilityReport> report;  // null when the bodies could not be judged
  std::string error;                                   // why not, then
  std::array<std::size_t, kStabilityCount> counts{};
  std::size_t unnamedOld = 0;
};

// Pairs the bodies of the two models as the library does (the final results, then by operation, by
// label where a model records no operation; the final result is the model's last body, the result of
// its last operation), or only the pairs of the body named (in either model), and judges every name.
std::vector<BodyStability> CompareModels(const ModelView& iOld, const ModelView& iNew,
                                         const std::string* iOnly);
// iExplain adds each line's why (and the why of the way back).
void WriteDiff(const ModelView& iOld, const ModelView& iNew, const std::vector<BodyStability>& iBodies,
               bool iJson, std::ostream& iOut, bool iExplain = false);

// The check of one body: whether every cell that must carry a name carries one and, when not, the
// library's failure traces, innermost first.
struct BodyCheck {
  const BodyView* body = nullptr;
  bool ok = false;
  std::vector<TEVSysTrace> traces;
  // The expected cells that fell to the operation's identifier-only name, when two or more did (they
  // can never be told apart).
  std::vector<std::string> identifierOnly;
  // The cells that CellsWithoutBoundary gives.
  std::vector<std::string> withoutBoundary;
};
void WriteCheckJson(const ModelView& iModel, const std::vector<BodyCheck>& iChecks, std::ostream& iOut);

}  // namespace tevgn
