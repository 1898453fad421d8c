// A set of cells, kept by the caller's hash and compare functions (normally the modeler's own,
// HashKeyFunction and CompareFunction, which go by the cell's identity). It holds plain pointers and
// takes no reference. The cells sit in one flat, open-addressed array (linear probing over a mix of
// the caller's key), so an insert allocates only when the array doubles.
#pragma once

#include <cstddef>
#include <vector>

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
  int Size() const { return static_cast<int>(_count); }
  void RemoveAll();

 private:
  struct Slot {
    unsigned int key;
    TEVCell* cell;  // null: the slot is free
  };
  // The first slot to probe for a key: the key's bits spread over the whole index.
  std::size_t Home(unsigned int iKey) const;
  void Grow();

  PFHash _hash;
  PFCompare _compare;
  std::vector<Slot> _slots;  // a power of two in size, at most half full; empty until the first insert
  std::size_t _count = 0;
  int _shift = 0;  // 64 - log2 of the slot count
};
