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

// The verdict on one named cell of the old model, or on a name new in the new one.
enum class Stability { kKept, kAmbiguous, kRelated, kLost, kNew };
const char* StabilityName(Stability iStability);

// One line of the report. Its new cells are never copied into the line: the equal cells of kKept and
// kAmbiguous are one list per distinct name of the new body, which every line of that name refers to
// (20,000 cells of one name make one list, not 20,000), and the matching cells of kRelated are found
// again when the line is written. NewCells gives them all.
struct StabilityLine {
  Stability status;
  const CellView* oldCell = nullptr;                    // null for kNew
  const CellView* newCell = nullptr;                    // kNew: the new cell
  const std::vector<const CellView*>* equal = nullptr;  // kKept, kAmbiguous: the equal cells, in order
};

struct BodyStability {
  const BodyView* oldBody = nullptr;  // null: the body is only in the new model
  const BodyView* newBody = nullptr;  // null: the body is only in the old model
  std::vector<StabilityLine> lines;   // the old body's named cells in order, then the new names
  std::array<std::size_t, 5> counts{};
  std::size_t unnamedOld = 0;
  std::shared_ptr<const NameIndex> newIndex;  // the new body's cells by name (the lines refer to it)
};

// The new cells of a line, in body order: the equal cells, the matching cells for kRelated, the cell
// for kNew, none for kLost.
std::vector<const CellView*> NewCells(const BodyStability& iBody, const StabilityLine& iLine);

// Pairs the bodies of the two models by name (their position when cells carry no label), or only the
// pair of the body named, and judges every name.
std::vector<BodyStability> CompareModels(const ModelView& iOld, const ModelView& iNew,
                                         const std::string* iOnly);
void WriteDiff(const ModelView& iOld, const ModelView& iNew, const std::vector<BodyStability>& iBodies,
               bool iJson, std::ostream& iOut);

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
