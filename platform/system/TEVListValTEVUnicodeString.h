// A list of strings held by value, at positions 1 to Size().
#pragma once

#include <span>
#include <vector>

#include "TEVCollec.h"
#include "TEVUnicodeString.h"

class TEVSYS_API TEVListValTEVUnicodeString {
 public:
  // Three-way comparator of two strings: negative, 0 or positive.
  using PFCompare = int (*)(const TEVUnicodeString*, const TEVUnicodeString*);

  TEVListValTEVUnicodeString() = default;
  TEVListValTEVUnicodeString(const TEVListValTEVUnicodeString&) = default;
  TEVListValTEVUnicodeString(TEVListValTEVUnicodeString&&) noexcept = default;
  TEVListValTEVUnicodeString& operator=(const TEVListValTEVUnicodeString&) = default;
  TEVListValTEVUnicodeString& operator=(TEVListValTEVUnicodeString&&) noexcept = default;
  virtual ~TEVListValTEVUnicodeString() = default;

  int Size() const { return static_cast<int>(_items.size()); }
  // Positions run from 1 to Size(); any other position aborts.
  TEVUnicodeString& operator[](int iPosition);
  const TEVUnicodeString& operator[](int iPosition) const;

  // Both return the new size.
  int Append(const TEVUnicodeString& iString);
  int Append(TEVUnicodeString&& iString);
  int Append(const TEVListValTEVUnicodeString& iList);

  // Keeps the first occurrence of every string, in their order ("a","b","a" gives "a","b"), in linear
  // time. Returns the number of entries removed.
  int RemoveDuplicates();

  // Stable ascending sort by the comparator; safe whatever the comparator answers.
  void QuickSort(PFCompare iCompare);

  // Empties the list; ReleaseAllocatedMemory also gives the storage back.
  void RemoveAll(TEVCollec::MemoryHandling iMemory = TEVCollec::ReleaseAllocatedMemory);

  bool operator==(const TEVListValTEVUnicodeString& iOther) const { return _items == iOther._items; }

  void Reserve(int iCapacity);
  // The entries in order, for reading without copies; valid while the list is unchanged.
  std::span<const TEVUnicodeString> View() const { return _items; }

 private:
  std::vector<TEVUnicodeString> _items;
};
