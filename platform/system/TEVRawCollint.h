// A collection of 32-bit integers at positions 1 to Size().
#pragma once

#include <vector>

#include "TEVCollec.h"

class TEVSYS_API TEVRawCollint {
 public:
  explicit TEVRawCollint(int iInitialCapacity = 0) {
    if (iInitialCapacity > 0) _items.reserve(static_cast<std::size_t>(iInitialCapacity));
  }
  int Size() const { return static_cast<int>(_items.size()); }
  // Returns the position of the new entry.
  int Append(int iValue) {
    _items.push_back(iValue);
    return Size();
  }
  int& operator[](int iPosition) { return _items[Index(iPosition)]; }
  int operator[](int iPosition) const { return _items[Index(iPosition)]; }

 private:
  std::size_t Index(int iPosition) const {
    if (iPosition < 1 || iPosition > Size()) TEVCollec::AbortOutOfRange("TEVRawCollint", iPosition, Size());
    return static_cast<std::size_t>(iPosition - 1);
  }
  std::vector<int> _items;
};
