#include "TEVGNAttributeManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "TEVBody.h"
#include "TEVCell.h"
#include "TEVGNCellListCopy.h"
#include "TEVGNNameAttribute.h"
#include "TEVGNRefPtr.h"
#include "TEVListPtrNUVVoidP.h"
#include "TEVListPtrTEVGNName.h"
#include "TEVPGMCXTools.h"
#include "TEVSysTestSwitches.h"
#include "names/TEVGNFail.h"
#include "names/TEVGNNameRoot.h"

namespace {

constexpr std::size_t kFirstKeySlots = 16;

// Fibonacci hashing spreads keys that differ only in a few bits over the slots.
std::size_t Spread(unsigned int iKey, std::size_t iMask) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(iKey) * 0x9E3779B97F4A7C15ull) >> 32) & iMask;
}

// Slots for iKeys keys, the index at most half full.
std::size_t KeySlotsFor(std::size_t iKeys) {
  std::size_t slots = kFirstKeySlots;
  while (slots < 2 * iKeys) slots *= 2;
  return slots;
}

}  // namespace

// Every slot free: all bytes zero (a null first couple), in one fill rather than slot by slot.
void TEVGNAttributeManager::ClearKeySlots(KeySlot* oSlots, std::size_t iCount) {
  static_assert(std::is_trivially_copyable_v<KeySlot>);
  std::memset(static_cast<void*>(oSlots), 0, iCount * sizeof(KeySlot));
}

TEVGNAttributeManager::TEVGNAttributeManager() : _keyMask(kFirstKeySlots - 1) {
  ClearKeySlots(_inlineKeySlots, kFirstKeySlots);
}

TEVGNAttributeManager::~TEVGNAttributeManager() {
  ForEachCouple([](StoredCouple& ioStored) {
    if (!ioStored.stored) return;
    ioStored.couple.name->Release();
    // The attribute's creation reference: an attribute that no cell carries any more goes now.
    ioStored.couple.attribute->Release();
  });
}

template <class F>
void TEVGNAttributeManager::ForEachCouple(F&& iVisit) {
  for (std::size_t i = 0; i < _inlineUsed; ++i) iVisit(_inlineCouples[i]);
  for (std::size_t b = 0; b < _coupleBlocks.size(); ++b) {
    // Every block but the last is full; each is twice the one before, so the sizes are found backwards.
    const std::size_t used = b + 1 == _coupleBlocks.size()
                                 ? _couplesInLastBlock
                                 : _coupleBlockSize >> (_coupleBlocks.size() - 1 - b);
    for (std::size_t i = 0; i < used; ++i) iVisit(_coupleBlocks[b][i]);
  }
}

void TEVGNAttributeManager::ReserveCouples(int iCouples) {
  if (iCouples <= 0) return;
  const std::size_t couples = static_cast<std::size_t>(iCouples);
  // An empty index is sized when its first key comes: a call that only carries names makes none.
  if (_keyCount == 0) {
    _reservedKeySlots = std::max(_reservedKeySlots, KeySlotsFor(couples));
  } else if (KeySlotsFor(couples) > _keyMask + 1) {
    GrowKeyIndex(KeySlotsFor(couples));
  }
  // The first block beyond the inline couples takes the rest at once.
  if (_coupleBlocks.empty() && couples > kInlineCouples) _coupleBlockSize = couples - kInlineCouples;
}

// The steps of putting a name on a cell are written apart but run as one function: each is called
// once per name, where a call costs about as much as the step.
[[gnu::always_inline]] inline TEVGNAttributeManager::StoredCouple* TEVGNAttributeManager::NewCouple() {
  if (_inlineUsed < kInlineCouples) return &_inlineCouples[_inlineUsed++];
  if (_coupleBlocks.empty() || _couplesInLastBlock == _coupleBlockSize) {
    // The first block as reserved (16 unless told), each next one twice the last.
    const std::size_t size = _coupleBlockSize == 0   ? 16
                             : _coupleBlocks.empty() ? _coupleBlockSize
                                                     : 2 * _coupleBlockSize;
    // Room for the block's pointer first: a vector that cannot grow then loses no block.
    _coupleBlocks.reserve(_coupleBlocks.size() + 1);
    _coupleBlocks.push_back(std::make_unique_for_overwrite<StoredCouple[]>(size));
    _coupleBlockSize = size;
    _couplesInLastBlock = 0;
  }
  return &_coupleBlocks.back()[_couplesInLastBlock++];
}

[[gnu::always_inline]] inline TEVGNAttributeManager::KeySlot& TEVGNAttributeManager::SlotOf(
    unsigned int iKey) const {
  std::size_t i = Spread(iKey, _keyMask);
  while (_keySlots[i].first && _keySlots[i].key != iKey) i = (i + 1) & _keyMask;
  return _keySlots[i];
}

void TEVGNAttributeManager::GrowKeyIndex(std::size_t iSlots) {
  const std::size_t oldSlots = _keyMask + 1;
  KeySlot* target = _inlineKeySlots;
  std::unique_ptr<KeySlot[]> heap;
  KeySlot moved[kInlineKeySlots];  // the old slots, when the index stays in the manager
  const KeySlot* old = _keySlots;
  if (iSlots > kInlineKeySlots) {
    heap = std::make_unique<KeySlot[]>(iSlots);  // value-initialised: every slot free
    target = heap.get();
  } else {
    // Only keys already filed are moved; an empty index (a fresh manager's) is only cleared.
    if (_keyCount != 0) std::copy_n(_keySlots, oldSlots, moved);
    old = moved;
    ClearKeySlots(_inlineKeySlots, iSlots);
  }
  const std::size_t mask = iSlots - 1;
  for (std::size_t s = 0; _keyCount != 0 && s < oldSlots; ++s) {
    if (!old[s].first) continue;
    std::size_t i = Spread(old[s].key, mask);
    while (target[i].first) i = (i + 1) & mask;
    target[i] = old[s];
  }
  if (heap) _heapKeySlots = std::move(heap);  // frees the heap index before it, if any
  _keySlots = target;
  _keyMask = mask;
}

[[gnu::always_inline]] inline void TEVGNAttributeManager::File(StoredCouple& ioCouple) {
  if (_keyCount == 0 && _reservedKeySlots > _keyMask + 1) GrowKeyIndex(_reservedKeySlots);
  if (2 * (_keyCount + 1) > _keyMask + 1) {
    // Only a new key takes a slot.
    KeySlot& known = SlotOf(ioCouple.key);
    if (!known.first) GrowKeyIndex(2 * (_keyMask + 1));
  }
  KeySlot& slot = SlotOf(ioCouple.key);
  ioCouple.nextSameKey = nullptr;
  ioCouple.lastSameKey = &ioCouple;
  if (!slot.first) {
    slot = KeySlot{&ioCouple, ioCouple.key};
    ++_keyCount;
  } else {
    slot.first->lastSameKey->nextSameKey = &ioCouple;
    slot.first->lastSameKey = &ioCouple;
  }
}

ULONG TEVGNAttributeManager::AddRef() {
  return static_cast<ULONG>(++_count);
}

ULONG TEVGNAttributeManager::Release() {
  const int count = --_count;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

[[gnu::always_inline]] inline TEVGNNameToNameAttribute* TEVGNAttributeManager::FindCouple(
    const TEVGNName* iName, unsigned int& oKey, bool& oKeyed) const {
  oKeyed = false;
  unsigned int& key = oKey;
  if (FAILED(iName->ComputeHashKey(key))) {
    TEVGNTrace(200, "TEVGNAttributeManager::GetCouple");
    return nullptr;
  }
  oKeyed = true;
  StoredCouple* first = SlotOf(key).first;
  if (!first) return nullptr;

  bool equal = false;
  if (FAILED(iName->IsEqual(first->couple.name, equal))) {
    TEVGNTrace(200, "TEVGNAttributeManager::GetCouple");
    return nullptr;
  }
  if (equal) return &first->couple;

  // Not the first: the last equal couple of the chain wins; a comparison that fails ends the walk with
  // what was found before it.
  TEVGNNameToNameAttribute* best = nullptr;
  for (StoredCouple* next = first->nextSameKey; next; next = next->nextSameKey) {
    if (FAILED(iName->IsEqual(next->couple.name, equal))) {
      TEVGNTrace(300, "TEVGNAttributeManager::GetCouple");
      break;
    }
    if (equal) best = &next->couple;
  }
  return best;
}

HRESULT TEVGNAttributeManager::GetOrCreateAttributeFromName(TEVGNName* iName,
                                                            TEVGNNameAttribute*& oAttribute) {
  const HRESULT hr = LendAttributeFromName(iName, oAttribute);
  if (SUCCEEDED(hr)) oAttribute->AddRef();  // the caller's
  return hr;
}

HRESULT TEVGNAttributeManager::LendAttributeFromName(TEVGNName* iName, TEVGNNameAttribute*& oAttribute) {
  oAttribute = nullptr;
  if (!iName) return TEVGNFail(100, "TEVGNAttributeManager::GetOrCreateAttributeFromName");

  // The name's key, when it has one, serves the lookup and the new couple's insertion both.
  unsigned int key = 0;
  bool keyed = false;
  if (TEVGNNameToNameAttribute* couple = FindCouple(iName, key, keyed)) {
    if (!couple->attribute) return TEVGNFail(500, "TEVGNAttributeManager::GetOrCreateAttributeFromName");
    oAttribute = couple->attribute;
    return S_OK;
  }

  // A lookup that failed goes on as one that found nothing: the name gets an attribute of its own.
  oAttribute = new TEVGNNameAttribute(iName);  // holds its own reference on the name
  if (!oAttribute) return TEVGNFail(200, "TEVGNAttributeManager::GetOrCreateAttributeFromName");

  // The couple takes the attribute's creation reference, and one reference on the name; if the table
  // refuses it, the name's is given back and the creation reference stays with oAttribute.
  TEVGNRefPtr<TEVGNName> coupleName = TEVGNRefPtr<TEVGNName>::Share(iName);
  StoredCouple* stored = NewCouple();
  *stored = StoredCouple{TEVGNNameToNameAttribute{iName, oAttribute}, key, false, nullptr, nullptr};
  // A refused couple stays unused where it was made, and the manager frees it with the others. The
  // switch is asked before a keyless name's key is, as a table's insert does.
  if (tev_test::HashTableInsertFails())
    return TEVGNFail(400, "TEVGNAttributeManager::GetOrCreateAttributeFromName");
  // A name without a key (its lookup traced why) is filed under what the couple's hash gives for it.
  if (!keyed) stored->key = TEVGNNameToNameAttribute::Hash(&stored->couple);
  File(*stored);
  stored->stored = true;
  ++_storedCount;
  (void)coupleName.Detach();
  return S_OK;
}

TEVGNNameToNameAttribute* TEVGNAttributeManager::GetCouple(const TEVGNName* iName) const {
  unsigned int key = 0;
  bool keyed = false;
  return FindCouple(iName, key, keyed);
}

HRESULT TEVGNAttributeManager::AddNameToCell(const TEVCell_var& iCell, TEVGNName* iName) {
  if (!iCell) return TEVGNFail(100, "TEVGNAttributeManager::AddNameToCell");
  return AddNameToCell(*iCell, iName);
}

HRESULT TEVGNAttributeManager::AddNameToCell(TEVCell& iCell, TEVGNName* iName) {
  // The couple holds the attribute while the cell takes its own reference, so none is taken here.
  TEVGNNameAttribute* lent = nullptr;
  if (FAILED(LendAttributeFromName(iName, lent))) {
    const TEVGNRefPtr<TEVGNNameAttribute> refused(lent);  // a refused new one (400): freed after the trace
    return TEVGNFail(200, "TEVGNAttributeManager::AddNameToCell");
  }
  // The cell refuses only a null attribute or one without identifier, which a name attribute is not.
  (void)iCell.PutAttribute(lent);
  return S_OK;
}

HRESULT TEVGNAttributeManager::GetNameOfCell(const TEVCell_var& iCell, TEVGNName*& oName) {
  oName = nullptr;
  if (!iCell) return TEVGNFail(100, "TEVGNAttributeManager::GetNameOfCell");
  return GetNameOfCell(*iCell, oName);
}

HRESULT TEVGNAttributeManager::GetNameOfCell(const TEVCell& iCell, TEVGNName*& oName) {
  oName = nullptr;
  TEVGNNameAttribute* attribute = TEVGNNameAttribute::OfCell(iCell);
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
  TEVGNNameAttribute* attribute = TEVGNNameAttribute::OfCell(iSourceCell);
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
