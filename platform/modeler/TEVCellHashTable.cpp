#include "TEVCellHashTable.h"

#include <cstdint>
#include <functional>

unsigned int TEVCellHashTable::HashKeyFunction(void* iCell) {
  return static_cast<unsigned int>(std::hash<void*>()(iCell));
}

int TEVCellHashTable::CompareFunction(void* iFirst, void* iSecond) {
  return iFirst == iSecond ? 1 : 0;
}

TEVCellHashTable::TEVCellHashTable(int iSizeHint, PFHash iHash, PFCompare iCompare)
    : _hash(iHash), _compare(iCompare) {
  if (iSizeHint > 0) _cells.reserve(static_cast<std::size_t>(iSizeHint));
}

int TEVCellHashTable::Insert(TEVCell* iCell) {
  if (!iCell || !_hash || !_compare || Locate(iCell)) return 0;
  _cells.emplace(_hash(iCell), iCell);
  return 1;
}

TEVCell* TEVCellHashTable::Locate(TEVCell* iCell) const {
  if (!iCell || !_hash || !_compare) return nullptr;
  const auto [first, last] = _cells.equal_range(_hash(iCell));
  for (auto it = first; it != last; ++it) {
    if (_compare(iCell, it->second) != 0) return it->second;
  }
  return nullptr;
}
