#include "TEVGNAttributeManager.h"

#include <memory>

#include "TEVBody.h"
#include "TEVCell.h"
#include "TEVGNCellListCopy.h"
#include "TEVGNNameAttribute.h"
#include "TEVGNRefPtr.h"
#include "TEVListPtrNUVVoidP.h"
#include "TEVListPtrTEVGNName.h"
#include "TEVPGMCXTools.h"
#include "names/TEVGNFail.h"
#include "names/TEVGNNameRoot.h"

namespace {

// The name attribute a cell carries under the module's identifier, or null. Only name attributes are
// kept under that identifier.
TEVGNNameAttribute* NameAttributeOf(const TEVCell& iCell) {
  return static_cast<TEVGNNameAttribute*>(iCell.FindAttribute(TEVGNNameAttribute::ModuleAttributeId()));
}

}  // namespace

TEVGNAttributeManager::TEVGNAttributeManager()
    : _table(std::make_unique<TEVSysSimpleHashTable>(0, &TEVGNNameToNameAttribute::Hash,
                                                     &TEVGNNameToNameAttribute::Compare)) {}

TEVGNAttributeManager::~TEVGNAttributeManager() {
  if (_table) {
    const int size = _table->Size();
    for (int i = 0; i < size; ++i) {
      auto* couple = static_cast<TEVGNNameToNameAttribute*>(_table->Get(i));
      if (!couple) continue;
      couple->name->Release();
      // The attribute's creation reference: an attribute that no cell carries any more goes now.
      couple->attribute->Release();
    }
    _table.reset();
  }
}

void TEVGNAttributeManager::ReserveCouples(int iCouples) {
  if (iCouples <= 0) return;
  _table->ReserveFor(iCouples);
  if (_coupleBlocks.empty()) _coupleBlockSize = static_cast<std::size_t>(iCouples);
}

TEVGNNameToNameAttribute* TEVGNAttributeManager::NewCouple() {
  if (_coupleBlocks.empty() || _couplesInLastBlock == _coupleBlockSize) {
    // The first block as reserved (16 unless told), each next one twice the last.
    const std::size_t size = _coupleBlockSize == 0   ? 16
                             : _coupleBlocks.empty() ? _coupleBlockSize
                                                     : 2 * _coupleBlockSize;
    // Room for the block's pointer first: a vector that cannot grow then loses no block.
    _coupleBlocks.reserve(_coupleBlocks.size() + 1);
    _coupleBlocks.push_back(std::make_unique_for_overwrite<TEVGNNameToNameAttribute[]>(size));
    _coupleBlockSize = size;
    _couplesInLastBlock = 0;
  }
  return &_coupleBlocks.back()[_couplesInLastBlock++];
}

ULONG TEVGNAttributeManager::AddRef() {
  return static_cast<ULONG>(++_count);
}

ULONG TEVGNAttributeManager::Release() {
  const int count = --_count;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT TEVGNAttributeManager::GetOrCreateAttributeFromName(TEVGNName* iName,
                                                            TEVGNNameAttribute*& oAttribute) {
  oAttribute = nullptr;
  if (!iName) return TEVGNFail(100, "TEVGNAttributeManager::GetOrCreateAttributeFromName");

  // The name's key, when it has one, serves the lookup and the new couple's insertion both.
  unsigned int key = 0;
  bool keyed = false;
  if (TEVGNNameToNameAttribute* couple = FindCouple(iName, key, keyed)) {
    if (!couple->attribute) return TEVGNFail(500, "TEVGNAttributeManager::GetOrCreateAttributeFromName");
    oAttribute = couple->attribute;
    oAttribute->AddRef();
    return S_OK;
  }

  // A lookup that failed goes on as one that found nothing: the name gets an attribute of its own.
  oAttribute = new TEVGNNameAttribute(iName);  // holds its own reference on the name
  if (!oAttribute) return TEVGNFail(200, "TEVGNAttributeManager::GetOrCreateAttributeFromName");

  // The couple takes the attribute's creation reference, and one reference on the name; if the table
  // refuses it, the name's is given back and the creation reference stays with oAttribute.
  TEVGNRefPtr<TEVGNName> coupleName = TEVGNRefPtr<TEVGNName>::Share(iName);
  TEVGNNameToNameAttribute* couple = NewCouple();
  *couple = TEVGNNameToNameAttribute{iName, oAttribute};
  // A refused couple stays unused in its block, which the manager frees with the others.
  if ((keyed ? _table->InsertWithKey(couple, key) : _table->Insert(couple)) <= 0)
    return TEVGNFail(400, "TEVGNAttributeManager::GetOrCreateAttributeFromName");
  (void)coupleName.Detach();

  oAttribute->AddRef();  // the caller's
  return S_OK;
}

TEVGNNameToNameAttribute* TEVGNAttributeManager::GetCouple(const TEVGNName* iName) const {
  unsigned int key = 0;
  bool keyed = false;
  return FindCouple(iName, key, keyed);
}

TEVGNNameToNameAttribute* TEVGNAttributeManager::FindCouple(const TEVGNName* iName, unsigned int& oKey,
                                                            bool& oKeyed) const {
  oKeyed = false;
  unsigned int& key = oKey;
  if (FAILED(iName->ComputeHashKey(key))) {
    TEVGNTrace(200, "TEVGNAttributeManager::GetCouple");
    return nullptr;
  }
  oKeyed = true;
  auto* first = static_cast<TEVGNNameToNameAttribute*>(_table->KeyLocate(key));
  if (!first) return nullptr;

  bool equal = false;
  if (FAILED(iName->IsEqual(first->name, equal))) {
    TEVGNTrace(200, "TEVGNAttributeManager::GetCouple");
    return nullptr;
  }
  if (equal) return first;

  // Not the first: the last equal couple of the chain wins; a comparison that fails ends the walk with
  // what was found before it.
  TEVGNNameToNameAttribute* best = nullptr;
  for (void* next = _table->NextWithKey(first); next; next = _table->NextWithKey(next)) {
    auto* couple = static_cast<TEVGNNameToNameAttribute*>(next);
    if (FAILED(iName->IsEqual(couple->name, equal))) {
      TEVGNTrace(300, "TEVGNAttributeManager::GetCouple");
      break;
    }
    if (equal) best = couple;
  }
  return best;
}

HRESULT TEVGNAttributeManager::AddNameToCell(const TEVCell_var& iCell, TEVGNName* iName) {
  if (!iCell) return TEVGNFail(100, "TEVGNAttributeManager::AddNameToCell");
  return AddNameToCell(*iCell, iName);
}

HRESULT TEVGNAttributeManager::AddNameToCell(TEVCell& iCell, TEVGNName* iName) {
  TEVGNRefPtr<TEVGNNameAttribute> attribute;  // the reference obtained, released on every path
  if (FAILED(GetOrCreateAttributeFromName(iName, attribute.Out())) || !attribute)
    return TEVGNFail(200, "TEVGNAttributeManager::AddNameToCell");
  // The cell refuses only a null attribute or one without identifier, which a name attribute is not.
  (void)iCell.PutAttribute(attribute.Get());
  return S_OK;
}

HRESULT TEVGNAttributeManager::GetNameOfCell(const TEVCell_var& iCell, TEVGNName*& oName) {
  oName = nullptr;
  if (!iCell) return TEVGNFail(100, "TEVGNAttributeManager::GetNameOfCell");
  return GetNameOfCell(*iCell, oName);
}

HRESULT TEVGNAttributeManager::GetNameOfCell(const TEVCell& iCell, TEVGNName*& oName) {
  oName = nullptr;
  TEVGNNameAttribute* attribute = NameAttributeOf(iCell);
  if (!attribute) return TEVGNFail(200, "TEVGNAttributeManager::GetNameOfCell");
  if (FAILED(attribute->GetName(oName)) || !oName) {
    oName = nullptr;
    return TEVGNFail(300, "TEVGNAttributeManager::GetNameOfCell");
  }
  return S_OK;
}

HRESULT TEVGNAttributeManager::TransferName(const TEVCell_var& iSourceCell, const TEVCell_var& iTargetCell) {
  if (!iSourceCell) return TEVGNFail(100, "TEVGNAttributeManager::TransferName");
  if (!iTargetCell) return TEVGNFail(200, "TEVGNAttributeManager::TransferName");
  return TransferName(*iSourceCell, *iTargetCell);
}

HRESULT TEVGNAttributeManager::TransferName(const TEVCell& iSourceCell, TEVCell& iTargetCell) {
  TEVGNNameAttribute* attribute = NameAttributeOf(iSourceCell);
  if (!attribute) return TEVGNFail(300, "TEVGNAttributeManager::TransferName");
  (void)iTargetCell.PutAttribute(attribute);  // the target takes a reference of its own
  return S_OK;
}

HRESULT TEVGNAttributeManager::BatchGet(const TEVBody_var& iBody, TEVListPtrTEVCell& ioCells,
                                        TEVListPtrTEVGNName* ioNames) {
  if (!iBody) return TEVGNFail(100, "TEVGNAttributeManager::BatchGet");
  (void)TEVPGMCXTools::GetExpectedCellsForReporting(iBody, ioCells, 0, 0);  // fails only for a null body
  if (!ioNames) return S_OK;
  const int count = ioCells.Size();
  for (int i = 1; i <= count; ++i) {
    const TEVCell_var cell = ioCells[i];
    if (!cell) return TEVGNFail(200, "TEVGNAttributeManager::BatchGet");
    TEVGNName* name = nullptr;
    if (FAILED(GetNameOfCell(cell, name)) || !name) return TEVGNFail(300, "TEVGNAttributeManager::BatchGet");
    ioNames->Append(name);
  }
  return S_OK;
}

HRESULT TEVGNAttributeManager::CopyCellList(const TEVListPtrTEVCell& iCells, TEVListPtrNUVVoidP& ioList) {
  // Kept here until the list holds it: a list that cannot grow raises, and the copy goes with it.
  std::unique_ptr<TEVListPtrTEVCell> copy = std::make_unique<TEVGNCellListCopy>(iCells);
  ioList.Append(copy.get());
  (void)copy.release();
  return S_OK;
}

HRESULT TEVGNAttributeManager::BuildFromContent(TEVListValTEVUnicodeString& ioContent, TEVGNName*& oName) {
  return TEVGNNameRoot::BuildFromContent(ioContent, oName);
}
