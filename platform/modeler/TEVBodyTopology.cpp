#include "TEVBodyTopology.h"

#include <algorithm>

#include "TEVCell.h"

void TEVBodyTopology::Set(std::uint32_t iPosition, std::span<const std::uint32_t> iGroupSizes,
                          std::span<const std::uint32_t> iPositions) {
  if (_callOf.size() < iPosition) _callOf.resize(iPosition, kNone);
  std::uint32_t& call = _callOf[iPosition - 1];
  if (call == kNone) {
    ++_recorded;
  } else {
    _replaced = true;
  }
  _refs.insert(_refs.end(), iPositions.begin(), iPositions.end());
  std::uint32_t end = _groupRefEnd.empty() ? 0 : _groupRefEnd.back();
  for (const std::uint32_t size : iGroupSizes) _groupRefEnd.push_back(end += size);
  _callGroupEnd.push_back(static_cast<std::uint32_t>(_groupRefEnd.size()));
  call = static_cast<std::uint32_t>(_callGroupEnd.size() - 1);
  _indexed = false;
}

std::uint32_t TEVBodyTopology::GroupCount(std::uint32_t iPosition) const {
  if (!Has(iPosition)) return 0;
  const std::uint32_t call = _callOf[iPosition - 1];
  return _callGroupEnd[call] - GroupBegin(call);
}

std::span<const std::uint32_t> TEVBodyTopology::Group(std::uint32_t iPosition, std::uint32_t iGroup) const {
  const std::uint32_t group = GroupBegin(_callOf[iPosition - 1]) + iGroup;
  const std::uint32_t begin = RefBegin(group);
  return std::span<const std::uint32_t>(_refs.data() + begin, _groupRefEnd[group] - begin);
}

std::span<const std::uint32_t> TEVBodyTopology::All(std::uint32_t iPosition) const {
  if (!Has(iPosition)) return {};
  const std::uint32_t call = _callOf[iPosition - 1];
  const std::uint32_t first = GroupBegin(call);
  const std::uint32_t last = _callGroupEnd[call];
  if (first == last) return {};
  const std::uint32_t begin = RefBegin(first);
  return std::span<const std::uint32_t>(_refs.data() + begin, _groupRefEnd[last - 1] - begin);
}

// Rewrites the forward arrays with the reachable recordings only, in position order.
void TEVBodyTopology::Compact() {
  TEVBodyTopology compact;
  for (std::uint32_t p = 1; p <= _callOf.size(); ++p) {
    if (!Has(p)) continue;
    const std::uint32_t call = _callOf[p - 1];
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t g = GroupBegin(call); g < _callGroupEnd[call]; ++g)
      sizes.push_back(_groupRefEnd[g] - RefBegin(g));
    compact.Set(p, sizes, All(p));
  }
  _callOf.swap(compact._callOf);
  _callGroupEnd.swap(compact._callGroupEnd);
  _groupRefEnd.swap(compact._groupRefEnd);
  _refs.swap(compact._refs);
  _replaced = false;
}

namespace {

// Fills oStarts (cells + 1 entries) and oValues in two passes of the same walk: the first counts,
// the second stores. The walk calls its sink with (position, listed cell) for every pair, any number
// of times each, and holds one side of the pairs fixed for a stretch: the listed cell (iListedFixed)
// or the position. A mark per cell of the other side keeps one of each pair within a stretch, which
// is all of them when every pair comes within one stretch.
template <typename Walk>
void BuildLists(std::uint32_t iCells, bool iListedFixed, std::vector<std::uint32_t>& oStarts,
                std::vector<std::uint32_t>& oValues, Walk iWalk) {
  std::vector<std::uint32_t> mark(iCells, 0);  // per cell of the moving side: the fixed side's last
  const auto seen = [&](std::uint32_t iAt, std::uint32_t iListed) {
    std::uint32_t& slot = iListedFixed ? mark[iAt - 1] : mark[iListed - 1];
    const std::uint32_t stamp = iListedFixed ? iListed : iAt;
    if (slot == stamp) return true;
    slot = stamp;
    return false;
  };
  std::vector<std::uint32_t> starts(iCells + std::size_t{1}, 0);
  iWalk([&](std::uint32_t iAt, std::uint32_t iListed) {
    if (!seen(iAt, iListed)) ++starts[iAt];
  });
  for (std::uint32_t p = 1; p <= iCells; ++p) starts[p] += starts[p - 1];
  std::vector<std::uint32_t> values(starts[iCells]);
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  std::fill(mark.begin(), mark.end(), 0);
  iWalk([&](std::uint32_t iAt, std::uint32_t iListed) {
    if (!seen(iAt, iListed)) values[next[iAt - 1]++] = iListed;
  });
  oStarts = std::move(starts);
  oValues = std::move(values);
}

}  // namespace

void TEVBodyTopology::BuildIndex(std::span<TEVCell* const> iCells) {
  if (_replaced) Compact();
  _callOf.shrink_to_fit();
  _callGroupEnd.shrink_to_fit();
  _groupRefEnd.shrink_to_fit();
  _refs.shrink_to_fit();
  const auto cells = static_cast<std::uint32_t>(iCells.size());
  // Cells in increasing position, each listed under the cells of its boundary: the marks see every
  // pair of one listing cell together, and each list comes out sorted.
  BuildLists(cells, true, _upStart, _up, [&](auto iSink) {
    for (std::uint32_t c = 1; c <= cells; ++c)
      for (const std::uint32_t r : All(c)) iSink(r, c);
  });
  // A face's neighbours through its edges, a vertex's faces through its edges. The pairs of one
  // face or vertex come together, and a face never lists itself (a seam's edge lists its face once).
  BuildLists(cells, false, _adjacentStart, _adjacent, [&](auto iSink) {
    for (std::uint32_t c = 1; c <= cells; ++c) {
      const int dimension = iCells[c - 1]->GetDimension();
      if (dimension == 2) {
        for (const std::uint32_t edge : All(c))
          for (const std::uint32_t face : BoundedBy(edge))
            if (face != c) iSink(c, face);
      } else if (dimension == 0) {
        for (const std::uint32_t edge : BoundedBy(c))
          for (const std::uint32_t face : BoundedBy(edge)) iSink(c, face);
      }
    }
  });
  _indexedCells = cells;
  _indexed = true;
}

std::size_t TEVBodyTopology::HeapBytes() const {
  const auto bytes = [](const std::vector<std::uint32_t>& iValues) {
    return iValues.capacity() * sizeof(std::uint32_t);
  };
  return bytes(_callOf) + bytes(_callGroupEnd) + bytes(_groupRefEnd) + bytes(_refs) + bytes(_upStart) +
         bytes(_up) + bytes(_adjacentStart) + bytes(_adjacent);
}
