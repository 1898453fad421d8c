// What bounds the cells of one body, and the reverse relations, in flat arrays of 32-bit cell
// positions (1-based, as TEVBody::GetCell takes them). A body owns one when a boundary is recorded on
// it (TEVBody's boundary functions check what they record; this class stores and indexes it, and
// checks nothing).
//
// Forward relation. A cell's boundary is a list of groups (a volume's shells, a face's loops, an
// edge's one list of 0 to 2 vertices), each a list of cells; a cell's groups are contiguous, so its
// whole boundary is one span too. Recording a cell again replaces its boundary: the old entries stay
// in the arrays, unreachable, until the next index build compacts them.
//
// Reverse index, built by BuildIndex from the forward relation (O(cells + references)): the cells
// whose boundary lists a cell (a face's volumes, an edge's faces, a vertex's edges), each once; and the
// adjacent faces (a face's edge-adjacent faces, itself excluded; a vertex's faces), each once. The
// first lists are in increasing position, the adjacent faces in the order the walk meets them: along
// a face's loops, through a vertex's edges. After the build each answer is a span into the index: O(1), no
// allocation. Record or build from one thread; once built, the const functions may run from many.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "TEVSysTypes.h"

class TEVCell;

class TEVSYS_API TEVBodyTopology {
 public:
  // Records the boundary of the cell at iPosition: iGroupSizes[g] positions of iPositions each, in
  // order (the sizes add up to iPositions.size(); the caller has checked it all). Makes the index stale.
  void Set(std::uint32_t iPosition, std::span<const std::uint32_t> iGroupSizes,
           std::span<const std::uint32_t> iPositions);

  bool Has(std::uint32_t iPosition) const {
    return iPosition - 1 < _callOf.size() && _callOf[iPosition - 1] != kNone;
  }
  // The number of cells with a recorded boundary.
  std::uint32_t RecordedCount() const { return _recorded; }
  // 0 for a cell without a recorded boundary.
  std::uint32_t GroupCount(std::uint32_t iPosition) const;
  // Group iGroup (0-based, below GroupCount) of the cell's boundary.
  std::span<const std::uint32_t> Group(std::uint32_t iPosition, std::uint32_t iGroup) const;
  // Every group of the cell's boundary, one after the other.
  std::span<const std::uint32_t> All(std::uint32_t iPosition) const;

  // Builds the reverse index over the body's cells (iCells[p - 1] is the cell at position p) and
  // gives back the arrays' spare capacity.
  void BuildIndex(std::span<TEVCell* const> iCells);
  // Whether the index answers for a body of iCellCount cells with the boundaries recorded so far.
  bool Indexed(std::uint32_t iCellCount) const { return _indexed && _indexedCells == iCellCount; }
  void MakeStale() { _indexed = false; }
  // Valid once Indexed; positions 1 to the indexed cell count.
  std::span<const std::uint32_t> BoundedBy(std::uint32_t iPosition) const {
    return Slice(_up, _upStart, iPosition);
  }
  std::span<const std::uint32_t> Adjacent(std::uint32_t iPosition) const {
    return Slice(_adjacent, _adjacentStart, iPosition);
  }

  // The bytes the arrays hold (their capacity), for measures.
  std::size_t HeapBytes() const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static std::span<const std::uint32_t> Slice(const std::vector<std::uint32_t>& iValues,
                                              const std::vector<std::uint32_t>& iStarts,
                                              std::uint32_t iPosition) {
    const std::uint32_t begin = iStarts[iPosition - 1];
    return std::span<const std::uint32_t>(iValues.data() + begin, iStarts[iPosition] - begin);
  }
  std::uint32_t GroupBegin(std::uint32_t iCall) const { return iCall == 0 ? 0 : _callGroupEnd[iCall - 1]; }
  std::uint32_t RefBegin(std::uint32_t iGroup) const { return iGroup == 0 ? 0 : _groupRefEnd[iGroup - 1]; }
  void Compact();

  // Forward: per cell the recording that holds its boundary (kNone: none); per recording the end of
  // its groups; per group the end of its references; the references.
  std::vector<std::uint32_t> _callOf;
  std::vector<std::uint32_t> _callGroupEnd;
  std::vector<std::uint32_t> _groupRefEnd;
  std::vector<std::uint32_t> _refs;
  std::uint32_t _recorded = 0;
  bool _replaced = false;  // some recording is unreachable

  // Reverse: per position p, [starts[p - 1], starts[p]) in the values.
  std::vector<std::uint32_t> _upStart, _up;
  std::vector<std::uint32_t> _adjacentStart, _adjacent;
  std::uint32_t _indexedCells = 0;
  bool _indexed = false;
};
