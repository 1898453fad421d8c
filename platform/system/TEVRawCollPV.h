// The untyped pointer collection of the system layer, positions 1 to Size(). Typed pointer lists
// (names, cells, geometry) derive from it and forward to it. It never owns what it points to.
//
// Results, as every typed list relies on them:
//   Append, InsertAt          the position of the new entry (Append of a collection: the new size)
//   Locate                    the first position >= the start holding the pointer, or 0
//   NbOccur                   how often the pointer occurs
//   operator!=                0 when both hold the same pointers in the same order, else 1
//   Remove                    removes every entry the other collection holds; the number removed
//   RemoveDuplicates          keeps first occurrences in order; the number removed, which are also
//                             appended to the given collection when there is one
//   RemoveNulls               the number removed
//   RemovePosition(p, n)      removes n entries from p on; the number removed
//   RemoveValue               removes the first occurrence; its former position, or 0
//   Size(n, filler)           resizes, new entries take the filler; the new size
//   Compare                   lexicographic by the comparator's sign, a shorter prefix first; -1, 0, 1
//   Intersection              appends to the third the entries of the first (once each, in order) that
//                             the second holds
// Any position outside the collection aborts with the collection's name, the position and the size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "TEVCollec.h"
#include "TEVSafeSort.h"

class TEVSYS_API TEVRawCollPV {
 public:
  // The int is a capacity hint; 0 or less reserves nothing.
  explicit TEVRawCollPV(int iInitialCapacity = 0);
  TEVRawCollPV(const TEVRawCollPV& iOther) = default;
  TEVRawCollPV(void* const* iArray, int iCount);
  virtual ~TEVRawCollPV() = default;

  TEVRawCollPV& operator=(const TEVRawCollPV& iOther) = default;
  int operator!=(const TEVRawCollPV& iOther) const { return _items == iOther._items ? 0 : 1; }

  void*& operator[](int iPosition) { return _items[Index(iPosition)]; }
  void* operator[](int iPosition) const { return _items[Index(iPosition)]; }

  int Append(void* iPointer);
  int Append(const TEVRawCollPV& iOther);
  int InsertAt(int iPosition, void* iPointer);
  int Locate(void* iPointer, int iFrom = 1) const;
  int NbOccur(void* iPointer) const;
  void FillArray(void** oArray, int iMax) const;

  template <class T>
  void QuickSort(int (*iCompare)(T*, T*)) {
    if (!iCompare) return;
    tev_detail::SafeStableSort(_items, [iCompare](void* a, void* b) {
      return iCompare(static_cast<T*>(a), static_cast<T*>(b)) < 0;
    });
  }

  int Remove(const TEVRawCollPV& iOther);
  void RemoveAll(TEVCollec::MemoryHandling iMemory = TEVCollec::ReleaseAllocatedMemory);
  int RemoveDuplicates(TEVRawCollPV* oRemoved = nullptr);
  int RemoveNulls();
  void RemovePosition(int iPosition);
  int RemovePosition(int iPosition, unsigned int iCount);
  int RemoveValue(void* iPointer);

  int Size() const { return static_cast<int>(_items.size()); }
  int Size(int iNewSize, void* iFiller);
  void Swap(int iFirst, int iSecond);

  template <class T>
  static int Compare(const TEVRawCollPV& iFirst, const TEVRawCollPV& iSecond, int (*iCompare)(T*, T*)) {
    const std::size_t n = std::min(iFirst._items.size(), iSecond._items.size());
    for (std::size_t i = 0; i < n; ++i) {
      const int c = iCompare ? iCompare(static_cast<T*>(iFirst._items[i]), static_cast<T*>(iSecond._items[i]))
                             : (iFirst._items[i] == iSecond._items[i] ? 0 : 1);
      if (c != 0) return c < 0 ? -1 : 1;
    }
    if (iFirst._items.size() == iSecond._items.size()) return 0;
    return iFirst._items.size() < iSecond._items.size() ? -1 : 1;
  }

  static void Intersection(const TEVRawCollPV& iFirst, const TEVRawCollPV& iSecond, TEVRawCollPV& oResult);

 private:
  std::size_t Index(int iPosition) const {
    if (iPosition < 1 || iPosition > Size()) TEVCollec::AbortOutOfRange("TEVRawCollPV", iPosition, Size());
    return static_cast<std::size_t>(iPosition - 1);
  }

  std::vector<void*> _items;
};
