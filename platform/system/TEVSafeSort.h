// A stable merge sort that never leaves its range, whatever the comparator answers. std::sort assumes
// a strict weak order and may read past the range when a caller's comparator is not one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace tev_detail {

template <class T, class Less>
void SafeStableSort(std::vector<T>& ioItems, Less iLess) {
  const std::size_t n = ioItems.size();
  if (n < 2) return;
  if (n <= 16) {
    for (std::size_t i = 1; i < n; ++i) {
      for (std::size_t j = i; j > 0 && iLess(ioItems[j], ioItems[j - 1]); --j)
        std::swap(ioItems[j], ioItems[j - 1]);
    }
    return;
  }
  std::vector<T> buffer(n);
  std::vector<T>* from = &ioItems;
  std::vector<T>* to = &buffer;
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      std::size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi)
        (*to)[out++] = iLess((*from)[b], (*from)[a]) ? std::move((*from)[b++]) : std::move((*from)[a++]);
      while (a < mid) (*to)[out++] = std::move((*from)[a++]);
      while (b < hi) (*to)[out++] = std::move((*from)[b++]);
    }
    std::swap(from, to);
  }
  if (from != &ioItems) ioItems = std::move(*from);
}

}  // namespace tev_detail
