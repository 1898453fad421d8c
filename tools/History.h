// A modeling history: the operations of a model in the order they ran, each with its result body and
// its journal, read from the JSON format of docs/history-format.md. Loading checks everything the
// format promises (types, identifiers, references) and resolves every reference to the element it
// names, so that building the bodies and journals cannot fail on the history's account.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "JsonText.h"
#include "TEVUuid.h"

namespace tevgn {

// An input or output of a journal item: element `element` of operation `operation` (0-based), where the
// elements of an operation are its cells, in creation order, followed by its non-cell objects.
struct ElementRef {
  std::size_t operation;
  std::size_t element;
};

struct JournalItem {
  int type;
  std::vector<ElementRef> inputs;
  std::vector<ElementRef> outputs;
  std::optional<std::string> text;
};

// An entry of a journal; an entry without item has none.
struct JournalEntry {
  std::optional<JournalItem> item;
  TextPosition position;  // where the entry starts in the history
};

struct CellEntry {
  std::string id;
  int dimension;  // 0 vertex, 1 edge, 2 face, 3 volume
};

// A recorded boundary of one cell (see TEVBody): `groupCount` groups (shells of a volume, loops of a
// face, the one vertex list of an edge) from `firstGroup` on in the operation's boundaryGroupSizes,
// whose cells are listed from `firstCell` on in boundaryCells, as element positions.
struct CellBoundary {
  std::uint32_t cell;
  std::uint32_t firstGroup;
  std::uint32_t groupCount;
  std::uint32_t firstCell;
};

struct Operation {
  std::string uuidText;  // as written in the history
  TEVUuid uuid;
  std::string body;
  // Cells in creation order: volumes, faces, edges, then vertices, each group in the order written.
  std::vector<CellEntry> cells;
  // The positions in `cells` of the cells that must carry a name, in order.
  std::vector<std::size_t> named;
  std::vector<std::string> objects;
  std::vector<JournalEntry> journal;
  // The boundaries the history records, in the order written; none without the "boundaries" key.
  std::vector<CellBoundary> boundaries;
  std::vector<std::uint32_t> boundaryGroupSizes;
  std::vector<std::uint32_t> boundaryCells;
  TextPosition position;  // where the operation starts in the history

  std::size_t ElementCount() const { return cells.size() + objects.size(); }
  const std::string& ElementId(std::size_t iElement) const {
    return iElement < cells.size() ? cells[iElement].id : objects[iElement - cells.size()];
  }
  bool IsCell(std::size_t iElement) const { return iElement < cells.size(); }
};

struct History {
  std::string source;  // the file it was read from, as messages name it
  std::vector<Operation> operations;
  std::size_t CellCount() const;
};

// A history that cannot be used. The message starts with "FILE:LINE:COLUMN: " and says what was
// expected, or which operation and entry hold the bad reference, identifier or UUID.
class HistoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The history in the text; iSource names it in messages (a file path). Throws HistoryError.
History ParseHistory(std::string_view iText, const std::string& iSource);
// Reads the file ("-": the standard input) and parses it. Throws HistoryError, also when the file
// cannot be read.
History LoadHistoryFile(const std::string& iPath);

// The names of the item types that carry naming, and the type of a name; 0 for an unknown name.
int ItemTypeOfName(std::string_view iName);
const char* NameOfItemType(int iType);  // null for a type without name

// "SOURCE:LINE:COLUMN: " of a position in the history.
std::string Where(const History& iHistory, const TextPosition& iPosition);

}  // namespace tevgn
