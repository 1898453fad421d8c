// The library's name manager. Its table of couples (name, attribute) makes equal names put through one
// manager share one TEVGNNameAttribute: putting a name on a cell costs one hash lookup on the name's key
// and the equality tests of that key's chain.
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
#include "TEVSysSimpleHashTable.h"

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
  // will read): the table and the couples' block are not regrown one step at a time.
  void ReserveCouples(int iCouples);

  // The couples stored (for tests and diagnostics).
  int GetCoupleCount() const { return _table ? _table->Size() : 0; }

 private:
  // GetCouple, also giving the name's key and whether the name gave one (a new couple is then stored
  // under that key without asking the name again).
  TEVGNNameToNameAttribute* FindCouple(const TEVGNName* iName, unsigned int& oKey, bool& oKeyed) const;
  // Room for one more couple, in a block of the manager's: a manager makes many couples and frees
  // them all at once, so they come in blocks that double in size rather than one allocation each.
  TEVGNNameToNameAttribute* NewCouple();

  std::unique_ptr<TEVSysSimpleHashTable> _table;
  std::vector<std::unique_ptr<TEVGNNameToNameAttribute[]>> _coupleBlocks;
  std::size_t _coupleBlockSize = 0;  // of the last block
  std::size_t _couplesInLastBlock = 0;
  int _count = 1;
};
