// Turns the journal of one modeling operation into names on the cells of the operation's result body.
//
// Item phase: the journal's items are walked in order and, by item type, every output cell receives
//   21  one new name derived from the operation identifier, the names of all input cells and the item
//       text;
//   23, 24  the very attribute that the item's single input cell carries;
//   25  the composition of the names of all input cells;
// and any other type changes nothing. Every output cell so treated enters the named-cell set. The
// output cells of those types must be cells of the body being named: an item with an output cell of
// another body is refused (trace 1100 of "TEVGNJournalTranslator::ConvertItemToNaming") before it names
// any cell, and stops the walk as any failing item does. Input cells may belong to any body.
// Completion phase: each cell of the body that must carry a name and is not in the set receives the
// name derived from the operation identifier alone.
//
// All names go through the translator's one manager, so equal names share one attribute for the whole
// call. The translator takes no reference on the operation identifier or on the journal: the caller
// keeps both alive while the translator lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "TEVGeometry.h"
#include "TEVListPtrTEVGNName.h"
#include "TEVListPtrTEVGeometry.h"
#include "TEVString.h"
#include "TEVSysTypes.h"
#include "TEVUnicodeString.h"
#include "attributes/TEVGNAttributeManager.h"

class TEVBody;
class TEVBody_var;
class TEVGNOperationId;
class TEVNUVJournalItem;
class TEVNUVJournalList;

class TEVGNJournalTranslator {
 public:
  // A new translator for the operation, with an empty named-cell set and a fresh manager; the caller
  // deletes it. Always succeeds (memory shortage raises the standard exception).
  [[nodiscard]] static HRESULT CreateTEVGNJournalTranslator(TEVGNOperationId& iOperationId,
                                                            TEVGNJournalTranslator*& oTranslator);
  // The same translator, as an object of the caller's (CreateNaming makes one per call on its stack).
  explicit TEVGNJournalTranslator(TEVGNOperationId& iOperationId);
  TEVGNJournalTranslator(const TEVGNJournalTranslator&) = delete;
  TEVGNJournalTranslator& operator=(const TEVGNJournalTranslator&) = delete;
  // Ends the manager; the attributes it put on cells stay there with their names.
  ~TEVGNJournalTranslator();

  // Both phases, once per translator. The journal is brought to its final form first. A failing item
  // stops the walk (later entries are not read, the completion phase does not run); what was named
  // before a failure stays named.
  [[nodiscard]] HRESULT ConvertJournalToNaming(const TEVBody_var& iBody, TEVNUVJournalList& ioJournal);
  // The item phase's work for one (non-null) item. Its output cells must be cells of the body that
  // ConvertJournalToNaming is naming; called on its own, outside that walk, no body is being named and
  // an item with an output cell is refused.
  [[nodiscard]] HRESULT ConvertItemToNaming(TEVNUVJournalItem* iItem);
  // Replaces the list's content with the names of the objects, in order, lent by the manager (no
  // reference added). Fails at the first object that is not a cell or carries no name.
  [[nodiscard]] HRESULT GetNamesOf(const TEVListPtrTEVGeometry& iObjects, TEVListPtrTEVGNName& oNames);

  // S_OK when every cell of the body that must carry a name carries one.
  [[nodiscard]] static HRESULT CheckNaming(const TEVBody_var& iBody);

 private:
  TEVGNOperationId* _operationId;  // the caller's, not counted
  // The named-cell set: the output cells the items treated carry this mark (TEVCell::SetMark), which
  // no cell carried before this translator took it. Nothing is built or freed per call.
  std::uint64_t _namedMark;
  TEVGNAttributeManager _manager;
  const TEVBody* _body = nullptr;  // the body ConvertJournalToNaming names, during its walk only

  // ConvertItemToNaming's work for an item of type 21 or 25 whose outputs are known to be cells of the
  // body, or not cells at all: the one name of the item, put on every output cell.
  [[nodiscard]] HRESULT NameItem(const TEVNUVJournalItem& iItem, int iType,
                                 std::span<const TEVGeometry_var> iIn, std::span<const TEVGeometry_var> iOut);
  // GetNamesOf for an item's input objects read in place, into _inputNames.
  [[nodiscard]] HRESULT ReadNamesOf(std::span<const TEVGeometry_var> iObjects);

  // The current item's input names (lent by the manager), in the translator for the usual few inputs,
  // on the heap beyond (that storage then serves the rest of the walk). A merge hands them to the
  // composition as a list, in _names.
  static constexpr std::size_t kInlineInputs = 8;
  TEVGNName* _inlineInputs[kInlineInputs];
  std::vector<TEVGNName*> _heapInputs;
  std::span<TEVGNName* const> _inputNames;
  TEVListPtrTEVGNName _names;
};
