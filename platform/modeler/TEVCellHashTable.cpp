/*
 * Finds cells by probing from a slot derived from the hash key until a match or a free slot turns
 * up. Insert relies on Locate to refuse duplicates and on Grow to keep half the slots free, which
 * is what ends each probe loop. The key stored beside each cell spares compare calls and
 * rehashing.
 */
#include "TEVCellHashTable.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <utility>

unsigned int TEVCellHashTable::HashKeyFunction(void* iCell) {
  return static_cast<unsigned int>(std::hash<void*>()(iCell));
}

int TEVCellHashTable::CompareFunction(void* iFirst, void* iSecond) {
  return iFirst == iSecond ? 1 : 0;
}

TEVCellHashTable::TEVCellHashTable(int iSizeHint, PFHash iHash, PFCompare iCompare)
    : _hash(iHash), _compare(iCompare) {
  // A hint of 9 gives 32 slots, so nine cells fit without growing; a hint of 0 or less allocates
  // nothing.
  std::size_t slots = 16;
  while (iSizeHint > 0 && slots < 2 * static_cast<std::size_t>(iSizeHint)) slots *= 2;
  if (iSizeHint > 0) {
    _slots.assign(slots, Slot{0, nullptr});
    _shift = 64 - std::countr_zero(slots);
  }
}

std::size_t TEVCellHashTable::Home(unsigned int iKey) const {
  // Fibonacci hashing: the caller's key may be an address whose low bits are always zero.
  return static_cast<std::size_t>((static_cast<std::uint64_t>(iKey) * 0x9E3779B97F4A7C15ull) >> _shift);
}

void TEVCellHashTable::Grow() {
  std::vector<Slot> old = std::move(_slots);
  const std::size_t slots = old.empty() ? 16 : 2 * old.size();
  _slots.assign(slots, Slot{0, nullptr});
  _shift = 64 - std::countr_zero(slots);
  const std::size_t mask = slots - 1;
  // Order may change, since each cell is placed afresh from its stored key under the new shift.
  for (const Slot& slot : old) {
    if (!slot.cell) continue;
    std::size_t i = Home(slot.key);
    while (_slots[i].cell) i = (i + 1) & mask;
    _slots[i] = slot;
  }
}

int TEVCellHashTable::Insert(TEVCell* iCell) {
  if (!iCell || !_hash || !_compare || Locate(iCell)) return 0;
  // With 16 slots the eighth cell still fits (16 > 16 is false); the ninth doubles the array.
  if (2 * (_count + 1) > _slots.size()) Grow();
  const unsigned int key = _hash(iCell);
  const std::size_t mask = _slots.size() - 1;
  std::size_t i = Home(key);
  while (_slots[i].cell) i = (i + 1) & mask;
  _slots[i] = Slot{key, iCell};
  ++_count;
  return 1;
}

TEVCell* TEVCellHashTable::Locate(TEVCell* iCell) const {
  // The zero count check also keeps an empty array from reaching the mask and Home.
  if (!iCell || !_hash || !_compare || _count == 0) return nullptr;
  const unsigned int key = _hash(iCell);
  const std::size_t mask = _slots.size() - 1;
  for (std::size_t i = Home(key); _slots[i].cell; i = (i + 1) & mask) {
    if (_slots[i].key == key && _compare(iCell, _slots[i].cell) != 0) return _slots[i].cell;
  }
  return nullptr;
}

void TEVCellHashTable::RemoveAll() {
  _slots.clear();
  _count = 0;
  _shift = 0;
}
