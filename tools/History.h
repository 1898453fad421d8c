// A modeling history: the operations of a model in the order they ran, each with its result body and
// its journal, read from the JSON format of docs/history-format.md. Loading checks everything the
// format promises (types, identifiers, references) and resolves every reference to the element it
// names, so that building the bodies and journals cannot fail on the history's account.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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
  std::uint32_t operation;
  std::uint32_t element;
};

// An entry of a journal: an item, or none (null in the history). An item's inputs and then its outputs
// are `inputCount + outputCount` references of its operation's `references` from `firstReference` on.
struct JournalEntry {
  TextPosition position;  // where the entry starts in the history
  int type = 0;
  bool isItem = false;
  bool hasText = false;
  std::uint32_t firstReference = 0;
  std::uint32_t inputCount = 0;
  std::uint32_t outputCount = 0;
  std::uint32_t text = 0;  // where the item's text starts in its operation's `texts`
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

// An operation as read. Its element ids are kept back to back in one character buffer, each element by
// where its id ends, so that a cell costs its id's characters and a few bytes: histories of millions of
// short ids stay within a small multiple of their size.
struct Operation {
  std::string uuidText;  // as written in the history
  TEVUuid uuid;
  std::string body;
  // The ids of the elements: cells in creation order (volumes, faces, edges, then vertices, each group in
  // the order written), then objects; element e's id ends at idEnds[e] in idChars.
  std::string idChars;
  std::vector<std::uint32_t> idEnds;
  std::uint32_t cellCount = 0;
  // The cells of dimension 3 - g are those from groupEnds[g - 1] (0 for the first) to groupEnds[g].
  std::array<std::uint32_t, 4> groupEnds{};
  // The cells that must carry a name, by position, in order; every cell when `allNamed`.
  bool allNamed = false;
  std::vector<std::uint32_t> named;
  std::vector<JournalEntry> journal;
  std::vector<ElementRef> references;  // of the journal's items, back to back
  std::string texts;                   // the items' texts, each followed by a NUL
  // The boundaries the history records, in the order written; none without the "boundaries" key.
  std::vector<CellBoundary> boundaries;
  std::vector<std::uint32_t> boundaryGroupSizes;
  std::vector<std::uint32_t> boundaryCells;
  TextPosition position;  // where the operation starts in the history

  std::size_t ElementCount() const { return idEnds.size(); }
  std::size_t CellCount() const { return cellCount; }
  std::size_t ObjectCount() const { return idEnds.size() - cellCount; }
  std::string_view ElementId(std::size_t iElement) const {
    const std::size_t begin = iElement == 0 ? 0 : idEnds[iElement - 1];
    return std::string_view(idChars).substr(begin, idEnds[iElement] - begin);
  }
  bool IsCell(std::size_t iElement) const { return iElement < cellCount; }
  // 0 vertex, 1 edge, 2 face, 3 volume.
  int CellDimension(std::size_t iCell) const {
    int group = 0;
    while (iCell >= groupEnds[static_cast<std::size_t>(group)]) ++group;
    return 3 - group;
  }

  std::size_t NamedCount() const { return allNamed ? cellCount : named.size(); }
  std::size_t NamedCell(std::size_t iNamed) const { return allNamed ? iNamed : named[iNamed]; }

  std::span<const ElementRef> Inputs(const JournalEntry& iEntry) const {
    return {references.data() + iEntry.firstReference, iEntry.inputCount};
  }
  std::span<const ElementRef> Outputs(const JournalEntry& iEntry) const {
    return {references.data() + iEntry.firstReference + iEntry.inputCount, iEntry.outputCount};
  }
  // The item's text, or null when it has none.
  const char* Text(const JournalEntry& iEntry) const {
    return iEntry.hasText ? texts.c_str() + iEntry.text : nullptr;
  }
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
