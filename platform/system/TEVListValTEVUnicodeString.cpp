/*
 * Keeps strings by value in one vector and offers them at positions counted from 1, so access
 * subtracts 1 after a bounds check that aborts. Appending, removing duplicates, sorting and
 * emptying all work on that vector directly. References taken earlier may dangle once an append
 * reallocates it or a removal shortens it.
 */
#include "TEVListValTEVUnicodeString.h"

#include <cstddef>
#include <string_view>
#include <unordered_set>

#include "TEVSafeSort.h"

TEVUnicodeString& TEVListValTEVUnicodeString::operator[](int iPosition) {
  if (iPosition < 1 || iPosition > Size())
    TEVCollec::AbortOutOfRange("TEVListValTEVUnicodeString", iPosition, Size());
  return _items[static_cast<std::size_t>(iPosition - 1)];
}

const TEVUnicodeString& TEVListValTEVUnicodeString::operator[](int iPosition) const {
  if (iPosition < 1 || iPosition > Size())
    TEVCollec::AbortOutOfRange("TEVListValTEVUnicodeString", iPosition, Size());
  return _items[static_cast<std::size_t>(iPosition - 1)];
}

int TEVListValTEVUnicodeString::Append(const TEVUnicodeString& iString) {
  _items.push_back(iString);
  return Size();
}

int TEVListValTEVUnicodeString::Append(TEVUnicodeString&& iString) {
  _items.push_back(std::move(iString));
  return Size();
}

int TEVListValTEVUnicodeString::Append(const TEVListValTEVUnicodeString& iList) {
  if (&iList == this) {
    // Appending the list to itself: vector::insert must not be given iterators into its own
    // vector, so the entries are copied by index. The count is fixed first, as the loop would
    // otherwise chase its own growing end.
    const std::size_t n = _items.size();
    _items.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) _items.push_back(_items[i]);
  } else {
    _items.insert(_items.end(), iList._items.begin(), iList._items.end());
  }
  return Size();
}

int TEVListValTEVUnicodeString::RemoveDuplicates() {
  const std::size_t n = _items.size();
  if (n < 2) return 0;
  std::vector<bool> keep(n, true);
  std::size_t kept = 0;
  // Short lists (the usual content of a name) are cheaper to scan than to hash; the bound keeps the
  // whole operation linear.
  constexpr std::size_t kScanLimit = 8;
  if (n <= kScanLimit) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        // Comparing only with kept entries is enough, since a dropped entry equals an earlier kept
        // one. For "a","b","a" the third matches at j = 0, which leaves kept at 2.
        if (keep[j] && _items[j] == _items[i]) {
          keep[i] = false;
          break;
        }
      }
      if (keep[i]) ++kept;
    }
  } else {
    struct ViewHash {
      std::size_t operator()(std::string_view iView) const { return std::hash<std::string_view>{}(iView); }
    };
    std::unordered_set<std::string_view, ViewHash> seen;
    seen.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      keep[i] = seen.insert(_items[i].View()).second;
      if (keep[i]) ++kept;
    }
  }
  if (kept == n) return 0;
  // The views above point into the entries, so compaction starts only after the scan.
  std::size_t out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!keep[i]) continue;
    // The test avoids moving an entry onto itself; out never passes i, so no unread entry is
    // overwritten.
    if (out != i) _items[out] = std::move(_items[i]);
    ++out;
  }
  _items.resize(kept);
  return static_cast<int>(n - kept);
}

void TEVListValTEVUnicodeString::QuickSort(PFCompare iCompare) {
  if (!iCompare) return;
  // Only a negative answer counts as less, so entries that compare as 0 keep their order.
  tev_detail::SafeStableSort(_items, [iCompare](const TEVUnicodeString& a, const TEVUnicodeString& b) {
    return iCompare(&a, &b) < 0;
  });
}

void TEVListValTEVUnicodeString::RemoveAll(TEVCollec::MemoryHandling iMemory) {
  _items.clear();
  if (iMemory == TEVCollec::ReleaseAllocatedMemory) _items.shrink_to_fit();
}

void TEVListValTEVUnicodeString::Reserve(int iCapacity) {
  if (iCapacity > 0) _items.reserve(static_cast<std::size_t>(iCapacity));
}
