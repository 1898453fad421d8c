// The library's name manager. Its table of couples (name, attribute) makes equal names put through one
// manager share one TEVGNNameAttribute: putting a name on a cell costs one hash lookup on the name's key
// and the equality tests of that key's chain. The table is the manager's own: an open-addressed index
// of keys over couples chained by key, kept inside the manager while it is small.
//
// References. The manager is counted (1 after construction). Each couple holds one reference on its
// name and the creation reference of its attribute; both are given back when the manager is
// destroyed. So while the manager lives an attribute it created counts one reference per carrying cell
// plus one, and afterwards one per carrying cell: the attributes stay on their cells with their names.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "TEVGNNameManager.h"
#include "TEVGNNameToNameAttribute.h"

class TEVCell;
class TEVNUVAttrId;

class TEVGNAttributeManager : public TEVGNNameManager {
 public:
  TEVGNAttributeManager();
  TEVGNAttributeManager(const TEVGNAttributeManager&) = delete;
  TEVGNAttributeManager& operator=(const TEVGNAttributeManager&) = delete;

  ULONG AddRef() override;
  ULONG Release() override;
  [[nodiscard]] HRESULT AddNameToCell(const TEVCell_var& iCell, TEVGNName* iName) override;
  [[nodiscard]] HRESULT GetNameOfCell(const TEVCell_var& iCell, TEVGNName*& oName) override;
  [[nodiscard]] HRESULT TransferName(const TEVCell_var& iSourceCell, const TEVCell_var& iTargetCell) override;
  [[nodiscard]] HRESULT BatchGet(const TEVBody_var& iBody, TEVListPtrTEVCell& ioCells,
                                 TEVListPtrTEVGNName* ioNames) override;
  [[nodiscard]] HRESULT CopyCellList(const TEVListPtrTEVCell& iCells, TEVListPtrNUVVoidP& ioList) override;
  [[nodiscard]] HRESULT BuildFromContent(TEVListValTEVUnicodeString& ioContent, TEVGNName*& oName) override;
  // AddNameToCell, GetNameOfCell and TransferName on cells that the caller keeps alive (the journal
  // translator reads them in place from its journal): no handle is made, so no reference is taken and
  // given back per cell. Same results and traces as the handle forms.
  [[nodiscard]] HRESULT AddNameToCell(TEVCell& iCell, TEVGNName* iName);
  [[nodiscard]] HRESULT GetNameOfCell(const TEVCell& iCell, TEVGNName*& oName);
  [[nodiscard]] HRESULT TransferName(const TEVCell& iSourceCell, TEVCell& iTargetCell);

  // Gives back every couple's references. Public: the journal translator also runs managers as local
  // objects.
  virtual ~TEVGNAttributeManager();

  // The attribute shared by the cells named with names equal to iName, created (with a couple) on
  // first use. On success oAttribute holds one reference for the caller. On failure it is null, except
  // when the table refuses the new couple (400): it then holds the new attribute, which nothing else
  // references, and the caller's release frees it.
  [[nodiscard]] HRESULT GetOrCreateAttributeFromName(TEVGNName* iName, TEVGNNameAttribute*& oAttribute);
  // The couple of a name equal to iName: the first couple of its key's chain when that one is equal,
  // otherwise the last equal one of the chain; null when none is, or when the name has no key.
  TEVGNNameToNameAttribute* GetCouple(const TEVGNName* iName) const;

  // Room for about iCouples couples, taken at once (a journal translator knows how many items it
  // will read): the key index and the couples' storage are not regrown one step at a time.
  void ReserveCouples(int iCouples);

  // The couples stored (for tests and diagnostics).
  int GetCoupleCount() const { return static_cast<int>(_storedCount); }

 private:
  // A couple as the table keeps it: the couple, the key it is filed under and the next couple filed
  // under the same key, in insertion order.
  struct StoredCouple {
    TEVGNNameToNameAttribute couple;
    unsigned int key;
    bool stored;  // false for a couple that the table refused; it holds no reference then
    StoredCouple* nextSameKey;
    StoredCouple* lastSameKey;  // kept by the first couple of a key: the end of its chain
  };
  // One key of the index: its first couple; a free slot has none.
  struct KeySlot {
    StoredCouple* first;
    unsigned int key;
  };
  // A call of a journal translator names a few dozen cells, usually: its couples and their keys fit
  // in the manager itself, so a manager made per call allocates nothing for them.
  static constexpr std::size_t kInlineCouples = 64;
  static constexpr std::size_t kInlineKeySlots = 128;

  // GetOrCreateAttributeFromName without the caller's reference: on success the attribute is lent (its
  // couple holds it while the manager lives). On failure null, with the same traces, except for a
  // refused new couple (400): oAttribute then holds the new attribute's one reference, for the caller.
  [[nodiscard]] HRESULT LendAttributeFromName(TEVGNName* iName, TEVGNNameAttribute*& oAttribute);
  // The steps below are defined, inline, where the manager's source uses them.
  // GetCouple, also giving the name's key and whether the name gave one (a new couple is then stored
  // under that key without asking the name again).
  inline TEVGNNameToNameAttribute* FindCouple(const TEVGNName* iName, unsigned int& oKey, bool& oKeyed) const;
  // Room for one more couple: in the manager for the first ones, then in blocks that double in size,
  // freed all at once with the manager.
  inline StoredCouple* NewCouple();
  // Files the couple under its key, at the end of that key's chain (raises, filing nothing, when the
  // key index cannot grow).
  inline void File(StoredCouple& ioCouple);
  // Marks iCount slots free.
  static void ClearKeySlots(KeySlot* oSlots, std::size_t iCount);
  // The key's slot, or the free slot where it would go.
  inline KeySlot& SlotOf(unsigned int iKey) const;
  // Rebuilds the key index with room for iSlots slots (a power of two); raises on memory shortage and
  // then leaves the index as it was.
  void GrowKeyIndex(std::size_t iSlots);
  // Visits every couple made, refused ones included, in the order they were made.
  template <class F>
  void ForEachCouple(F&& iVisit);

  StoredCouple _inlineCouples[kInlineCouples];
  std::size_t _inlineUsed = 0;
  std::vector<std::unique_ptr<StoredCouple[]>> _coupleBlocks;  // beyond the inline couples
  std::size_t _coupleBlockSize = 0;                            // of the last block, or the next first one
  std::size_t _couplesInLastBlock = 0;
  std::size_t _storedCount = 0;

  KeySlot _inlineKeySlots[kInlineKeySlots];
  std::unique_ptr<KeySlot[]> _heapKeySlots;
  KeySlot* _keySlots = _inlineKeySlots;
  std::size_t _keyMask = 0;  // slots - 1
  std::size_t _keyCount = 0;
  std::size_t _reservedKeySlots = 0;  // the slots ReserveCouples asked for before the first key
  int _count = 1;
};
