/*
 * A hash table of element pointers, kept as a vector of nodes in insertion order plus two
 * open-addressed indexes into it, one by element address and one by key. An insert probes the
 * address index to refuse an element already stored; Store then grows the indexes if needed,
 * appends the node and links it behind the others of its key. Lookups by key start at the first
 * node of the key's slot and follow nextSameKey.
 */
#include "TEVSysSimpleHashTable.h"

#include <cstdint>

#include "TEVCollec.h"
#include "TEVSysTestSwitches.h"

namespace {

constexpr std::size_t kFirstCapacity = 16;

// Fibonacci hashing spreads keys that differ only in a few bits (small integers, sums) over the slots.
std::size_t Spread(std::uint64_t iValue, std::size_t iCapacity) {
  // The mask works as a modulo only because capacities are powers of two. The shift takes the
  // product's upper half, into which the value's low bits have been carried.
  return static_cast<std::size_t>((iValue * 0x9E3779B97F4A7C15ull) >> 32) & (iCapacity - 1);
}

std::size_t CapacityFor(std::size_t iCount) {
  // At least twice the count, so that an index is at most half full: 8 gives 16, 9 gives 32.
  std::size_t capacity = kFirstCapacity;
  while (capacity < 2 * iCount) capacity *= 2;
  return capacity;
}

}  // namespace

TEVSysSimpleHashTable::TEVSysSimpleHashTable(int iSizeHint, PFHash iHash, PFCompare iCompare)
    : _hash(iHash), _compare(iCompare) {
  if (iSizeHint > 0) {
    _nodes.reserve(static_cast<std::size_t>(iSizeHint));
    Reserve(static_cast<std::size_t>(iSizeHint), static_cast<std::size_t>(iSizeHint));
  }
}

std::size_t TEVSysSimpleHashTable::KeySlotOf(unsigned int iKey) const {
  const std::size_t mask = _keySlots.size() - 1;
  // Linear probing that wraps at the end and stops at the key or at a free slot. A free slot
  // exists because the index is kept at most half full; callers must rule out an empty index
  // first.
  std::size_t i = Spread(iKey, _keySlots.size());
  while (_keySlots[i].first >= 0 && _keySlots[i].key != iKey) i = (i + 1) & mask;
  return i;
}

std::size_t TEVSysSimpleHashTable::ElementSlotOf(const void* iElement) const {
  const std::size_t mask = _elementSlots.size() - 1;
  std::size_t i = Spread(reinterpret_cast<std::uintptr_t>(iElement), _elementSlots.size());
  while (_elementSlots[i].element && _elementSlots[i].element != iElement) i = (i + 1) & mask;
  return i;
}

void TEVSysSimpleHashTable::Reserve(std::size_t iElements, std::size_t iKeys) {
  // Each index is rebuilt from the nodes into a new array when it would be more than half full, so
  // that an allocation failure leaves the table as it was.
  if (2 * iElements > _elementSlots.size()) {
    std::vector<ElementSlot> slots(CapacityFor(iElements), ElementSlot{nullptr, -1});
    _elementSlots.swap(slots);
    for (std::size_t n = 0; n < _nodes.size(); ++n)
      _elementSlots[ElementSlotOf(_nodes[n].element)] = ElementSlot{_nodes[n].element, static_cast<int>(n)};
  }
  if (2 * iKeys > _keySlots.size()) {
    std::vector<KeySlot> slots(CapacityFor(iKeys), KeySlot{0, -1, -1});
    _keySlots.swap(slots);
    for (std::size_t n = 0; n < _nodes.size(); ++n) {
      // Node numbers and nextSameKey links survive a rebuild; only the first and last node of each
      // key are found again, by walking the nodes in insertion order.
      KeySlot& slot = _keySlots[KeySlotOf(_nodes[n].key)];
      if (slot.first < 0) {
        slot = KeySlot{_nodes[n].key, static_cast<int>(n), static_cast<int>(n)};
      } else {
        slot.last = static_cast<int>(n);
      }
    }
  }
}

void TEVSysSimpleHashTable::ReserveFor(int iElements) {
  if (iElements <= 0) return;
  _nodes.reserve(static_cast<std::size_t>(iElements));
  // As many keys as elements at most: the key index is not regrown either.
  Reserve(static_cast<std::size_t>(iElements), static_cast<std::size_t>(iElements));
}

int TEVSysSimpleHashTable::Insert(void* iElement) {
  if (!iElement || !_hash || tev_test::HashTableInsertFails()) return 0;
  const std::size_t slot = _elementSlots.empty() ? 0 : ElementSlotOf(iElement);
  // Only the same address is refused; a different element that the comparator calls equal is still
  // stored.
  if (!_elementSlots.empty() && _elementSlots[slot].element) return 0;
  return Store(iElement, _hash(iElement), slot);
}

int TEVSysSimpleHashTable::InsertWithKey(void* iElement, unsigned int iKey) {
  if (!iElement || !_hash || tev_test::HashTableInsertFails()) return 0;
  const std::size_t slot = _elementSlots.empty() ? 0 : ElementSlotOf(iElement);
  if (!_elementSlots.empty() && _elementSlots[slot].element) return 0;
  // Locate hashes its argument, so an element stored under a key other than its hash is reached
  // through KeyLocate and NextWithKey.
  return Store(iElement, iKey, slot);
}

int TEVSysSimpleHashTable::Store(void* iElement, unsigned int iKey, std::size_t iElementSlot) {
  const unsigned int key = iKey;
  // The element's free slot, found again only when the indexes are rebuilt.
  const std::size_t slotsBefore = _elementSlots.size();
  Reserve(_nodes.size() + 1, _keyCount + 1);
  const std::size_t elementSlot =
      _elementSlots.size() == slotsBefore ? iElementSlot : ElementSlotOf(iElement);
  const int index = static_cast<int>(_nodes.size());
  _nodes.push_back(Node{iElement, key, -1});
  _elementSlots[elementSlot] = ElementSlot{iElement, index};
  KeySlot& slot = _keySlots[KeySlotOf(key)];
  if (slot.first < 0) {
    slot = KeySlot{key, index, index};
    ++_keyCount;
  } else {
    // Keeping the last node spares a walk along the chain: if nodes 0 and 3 share the key, adding
    // node 5 sets node 3's link to 5 and last to 5.
    _nodes[static_cast<std::size_t>(slot.last)].nextSameKey = index;
    slot.last = index;
  }
  return 1;
}

void* TEVSysSimpleHashTable::KeyLocate(unsigned int iKey) const {
  if (_keySlots.empty()) return nullptr;
  const KeySlot& slot = _keySlots[KeySlotOf(iKey)];
  return slot.first < 0 ? nullptr : _nodes[static_cast<std::size_t>(slot.first)].element;
}

void* TEVSysSimpleHashTable::NextWithKey(void* iElement) const {
  if (!iElement || _elementSlots.empty()) return nullptr;
  const ElementSlot& slot = _elementSlots[ElementSlotOf(iElement)];
  if (!slot.element) return nullptr;
  const int next = _nodes[static_cast<std::size_t>(slot.node)].nextSameKey;
  return next < 0 ? nullptr : _nodes[static_cast<std::size_t>(next)].element;
}

void* TEVSysSimpleHashTable::Locate(void* iElement) const {
  if (!iElement || !_hash || _keySlots.empty()) return nullptr;
  const KeySlot& slot = _keySlots[KeySlotOf(_hash(iElement))];
  // An absent key has first at -1, which skips the loop. Different elements can share a key, hence
  // the check on each candidate; a nonzero comparator answer means a match.
  for (int i = slot.first; i >= 0; i = _nodes[static_cast<std::size_t>(i)].nextSameKey) {
    void* candidate = _nodes[static_cast<std::size_t>(i)].element;
    if (candidate == iElement || (_compare && _compare(iElement, candidate) != 0)) return candidate;
  }
  return nullptr;
}

void* TEVSysSimpleHashTable::Get(int iIndex) const {
  // Unlike the lists' positions, indexes here run from 0 to Size() - 1.
  if (iIndex < 0 || iIndex >= Size()) TEVCollec::AbortOutOfRange("TEVSysSimpleHashTable", iIndex, Size());
  return _nodes[static_cast<std::size_t>(iIndex)].element;
}
