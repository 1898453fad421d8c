/*
 * Holds raw pointers in one vector and never dereferences them, so equality here means the same
 * address. Callers count from 1 and the code subtracts 1 to reach the vector, aborting on a
 * position outside the allowed range. Operations that combine collections gather what they need
 * into locals first, which lets the arguments be the same object.
 */
#include "TEVRawCollPV.h"

#include <algorithm>
#include <unordered_set>

TEVRawCollPV::TEVRawCollPV(int iInitialCapacity) {
  if (iInitialCapacity > 0) _items.reserve(static_cast<std::size_t>(iInitialCapacity));
}

TEVRawCollPV::TEVRawCollPV(void* const* iArray, int iCount) {
  // A null array is accepted only with a count of 0, which gives an empty collection.
  if (iCount < 0 || (iCount > 0 && !iArray)) TEVCollec::AbortOutOfRange("TEVRawCollPV", iCount, 0);
  if (iCount > 0) _items.assign(iArray, iArray + iCount);
}

int TEVRawCollPV::Append(void* iPointer) {
  _items.push_back(iPointer);
  return Size();
}

int TEVRawCollPV::Append(const TEVRawCollPV& iOther) {
  const std::vector<void*> copy = iOther._items;  // the other may be this collection
  _items.insert(_items.end(), copy.begin(), copy.end());
  return Size();
}

int TEVRawCollPV::InsertAt(int iPosition, void* iPointer) {
  // Size() + 1 is allowed and inserts at the end: with 3 entries, positions 1 to 4 are valid.
  if (iPosition < 1 || iPosition > Size() + 1) TEVCollec::AbortOutOfRange("TEVRawCollPV", iPosition, Size());
  _items.insert(_items.begin() + (iPosition - 1), iPointer);
  return iPosition;
}

int TEVRawCollPV::Locate(void* iPointer, int iFrom) const {
  // A start of Size() + 1 is valid and finds nothing, so a caller can resume at the last hit plus
  // 1 without testing for the end.
  if (iFrom < 1 || iFrom > Size() + 1) TEVCollec::AbortOutOfRange("TEVRawCollPV", iFrom, Size());
  for (int i = iFrom; i <= Size(); ++i) {
    if (_items[static_cast<std::size_t>(i - 1)] == iPointer) return i;
  }
  return 0;
}

int TEVRawCollPV::NbOccur(void* iPointer) const {
  return static_cast<int>(std::count(_items.begin(), _items.end(), iPointer));
}

void TEVRawCollPV::FillArray(void** oArray, int iMax) const {
  if (!oArray || iMax <= 0) return;
  const std::size_t n = std::min(_items.size(), static_cast<std::size_t>(iMax));
  std::copy_n(_items.begin(), n, oArray);
}

int TEVRawCollPV::Remove(const TEVRawCollPV& iOther) {
  // The set is a separate copy, so removing a collection from itself simply empties it.
  const std::unordered_set<void*> drop(iOther._items.begin(), iOther._items.end());
  const std::size_t before = _items.size();
  std::erase_if(_items, [&drop](void* p) { return drop.count(p) != 0; });
  return static_cast<int>(before - _items.size());
}

void TEVRawCollPV::RemoveAll(TEVCollec::MemoryHandling iMemory) {
  _items.clear();
  if (iMemory == TEVCollec::ReleaseAllocatedMemory) _items.shrink_to_fit();
}

int TEVRawCollPV::RemoveDuplicates(TEVRawCollPV* oRemoved) {
  std::unordered_set<void*> seen;
  seen.reserve(_items.size());
  std::vector<void*> kept;
  kept.reserve(_items.size());
  std::vector<void*> removed;
  for (void* p : _items) {
    if (seen.insert(p).second) {
      kept.push_back(p);
    } else {
      removed.push_back(p);
    }
  }
  // Duplicates are reported once per extra occurrence: p,q,p,p keeps p,q and reports p,p. When
  // oRemoved is this collection they are dropped, as appending them would bring them back.
  _items.swap(kept);
  if (oRemoved && oRemoved != this)
    oRemoved->_items.insert(oRemoved->_items.end(), removed.begin(), removed.end());
  return static_cast<int>(removed.size());
}

int TEVRawCollPV::RemoveNulls() {
  return static_cast<int>(std::erase(_items, nullptr));
}

void TEVRawCollPV::RemovePosition(int iPosition) {
  _items.erase(_items.begin() + static_cast<long>(Index(iPosition)));
}

int TEVRawCollPV::RemovePosition(int iPosition, unsigned int iCount) {
  if (iPosition < 1 || iPosition > Size() + 1) TEVCollec::AbortOutOfRange("TEVRawCollPV", iPosition, Size());
  const std::size_t first = static_cast<std::size_t>(iPosition - 1);
  // Subtracting on this side keeps a large iCount from overflowing a sum. With 5 entries and
  // iPosition 4, first is 3 and at most 2 may go; a count of 0 at Size() + 1 removes nothing.
  if (iCount > _items.size() - first)
    TEVCollec::AbortOutOfRange("TEVRawCollPV", static_cast<long long>(first) + iCount, Size());
  _items.erase(_items.begin() + static_cast<long>(first), _items.begin() + static_cast<long>(first + iCount));
  return static_cast<int>(iCount);
}

int TEVRawCollPV::RemoveValue(void* iPointer) {
  const auto it = std::find(_items.begin(), _items.end(), iPointer);
  if (it == _items.end()) return 0;
  const int position = static_cast<int>(it - _items.begin()) + 1;
  _items.erase(it);
  return position;
}

int TEVRawCollPV::Size(int iNewSize, void* iFiller) {
  if (iNewSize < 0) TEVCollec::AbortOutOfRange("TEVRawCollPV", iNewSize, Size());
  _items.resize(static_cast<std::size_t>(iNewSize), iFiller);
  return Size();
}

void TEVRawCollPV::Swap(int iFirst, int iSecond) {
  std::swap(_items[Index(iFirst)], _items[Index(iSecond)]);
}

void TEVRawCollPV::Intersection(const TEVRawCollPV& iFirst, const TEVRawCollPV& iSecond,
                                TEVRawCollPV& oResult) {
  const std::unordered_set<void*> inSecond(iSecond._items.begin(), iSecond._items.end());
  std::unordered_set<void*> taken;
  std::vector<void*> found;
  for (void* p : iFirst._items) {
    if (inSecond.count(p) && taken.insert(p).second) found.push_back(p);
  }
  // Written only after both inputs were read, so oResult may be either of them. What it already
  // held stays and is not checked against the new entries.
  oResult._items.insert(oResult._items.end(), found.begin(), found.end());
}
