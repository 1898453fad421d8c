// A set of cells, kept by the caller's hash and compare functions (normally the modeler's own,
// HashKeyFunction and CompareFunction, which go by the cell's identity). It holds plain pointers and
// takes no reference.
#pragma once

#include <unordered_map>

#include "TEVSysTypes.h"

class TEVCell;

class TEVSYS_API TEVCellHashTable {
 public:
  using PFHash = unsigned int (*)(void*);
  using PFCompare = int (*)(void*, void*);  // non-zero when both are the same cell

  static unsigned int HashKeyFunction(void* iCell);
  static int CompareFunction(void* iFirst, void* iSecond);

  // The size hint may be 0: the set grows as cells arrive.
  TEVCellHashTable(int iSizeHint, PFHash iHash, PFCompare iCompare);
  TEVCellHashTable(const TEVCellHashTable&) = delete;
  TEVCellHashTable& operator=(const TEVCellHashTable&) = delete;
  ~TEVCellHashTable() = default;

  // 1 when the cell was added; 0 for a null cell, a cell already present (by the compare function),
  // or a table built without functions.
  int Insert(TEVCell* iCell);
  // The stored cell that the compare function finds equal to the given one, or null.
  TEVCell* Locate(TEVCell* iCell) const;
  int Size() const { return static_cast<int>(_cells.size()); }
  void RemoveAll() { _cells.clear(); }

 private:
  PFHash _hash;
  PFCompare _compare;
  std::unordered_multimap<unsigned int, TEVCell*> _cells;
};
