// A body: the cells it owns and the ordered list of those that must carry a name. Cells are made by
// the body (CreateCell) and live at least as long as it: the body holds one reference on each. The
// expected-cell list is set by whoever builds the body (a modeling operation, a test, the loader) and
// reported by TEVPGMCXTools::GetExpectedCellsForReporting. Besides the body's own cells it may hold
// null entries and any other modeler object that is not a cell (a modeler may report such; add one to
// the list with AppendObject), but no cell of another body and not the body itself. The body holds a
// reference on each object of the list for as long as it lists it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "TEVCell.h"
#include "TEVListPtrTEVCell.h"

class TEVBody_var;
class TEVBodyTopology;

class TEVSYS_API TEVBody : public TEVBaseUnknown {
 public:
  // The implementation meta-class "TEVBody", based on TEVBaseUnknown.
  static const TEVMetaClass* MetaObject();
  const TEVMetaClass* GetClassMeta() const override;

  // A new body without cells, held by the handle; a null handle when memory is short.
  static TEVBody_var Create();

  // A new cell of the dimension (0 to 3), lent: the body keeps it. Null, and no change, for another
  // dimension or when memory is short.
  TEVCell* CreateCell(int iDimension);
  // The cells in the order they were made: positions 1 to GetCellCount(); any other position aborts.
  int GetCellCount() const { return static_cast<int>(_cells.size()); }
  TEVCell* GetCell(int iPosition) const;
  // Replaces the list's content with every cell of the body, in order.
  void GetCells(TEVListPtrTEVCell& oCells) const;

  // Sets the cells that must carry a name, in order. E_FAIL, and no change, when an entry is a cell of
  // another body (or of none) or the body itself.
  [[nodiscard]] HRESULT SetExpectedCells(const TEVListPtrTEVCell& iCells);
  // Replaces the list's content with the expected cells, in order.
  void GetExpectedCells(TEVListPtrTEVCell& oCells) const;
  int GetExpectedCellCount() const { return static_cast<int>(_expected.size()); }
  // The expected-cell list read in place (cells, other objects or null, as set): valid until the next
  // SetExpectedCells, for a reader that walks it once without copying it.
  std::span<const TEVBaseUnknown_var> ExpectedView() const { return _expected; }

  // Boundaries. What bounds a cell, by its kind: a volume is bounded by shells (lists of faces), a
  // face by loops (lists of edges in order around the loop, the outer loop first; an edge twice in one
  // loop is a seam), an edge by its vertices (start and end; one when both ends are one vertex; none
  // for a closed curve without vertex); a vertex by nothing. A cell without a recorded boundary has
  // none, and a body without any behaves as one made before boundaries existed. Whoever builds the body
  // records them; recording a cell again replaces its boundary. Each setter returns E_FAIL, and changes
  // nothing, for a cell of another kind or of another body, a listed cell of the wrong kind or of
  // another body (or null), an empty shell or loop, more than two vertices or the same vertex twice.
  [[nodiscard]] HRESULT SetVolumeShells(const TEVCell* iVolume,
                                        const std::vector<std::vector<TEVCell*>>& iShells);
  [[nodiscard]] HRESULT SetFaceLoops(const TEVCell* iFace, const std::vector<std::vector<TEVCell*>>& iLoops);
  [[nodiscard]] HRESULT SetEdgeVertices(const TEVCell* iEdge, const std::vector<TEVCell*>& iVertices);
  // The same by positions, for builders of large bodies and the loader: iGroupSizes[g] positions of
  // iPositions each (an edge has one group), the sizes adding up to iPositions.size().
  [[nodiscard]] HRESULT SetBoundary(int iPosition, std::span<const std::uint32_t> iGroupSizes,
                                    std::span<const std::uint32_t> iPositions);

  // Whether some cell of the body has a recorded boundary.
  bool HasBoundaries() const;
  // The reading side; positions 1 to GetCellCount(), any other aborts. Answers are the positions of
  // cells (GetCell), valid until the body's boundaries or cells change.
  bool HasBoundary(int iPosition) const;
  // Shells, loops, or 1 for an edge with a recorded boundary; 0 without one.
  int GetBoundaryGroupCount(int iPosition) const;
  // Group 1 to GetBoundaryGroupCount(iPosition); any other aborts.
  std::span<const std::uint32_t> GetBoundaryGroup(int iPosition, int iGroup) const;
  // Every group of the boundary, one after the other (an edge's vertices: start, then end).
  std::span<const std::uint32_t> GetBoundaryCells(int iPosition) const;

  // The reverse relations, each cell once, from an index the body builds on the first such query
  // after a change of its cells or boundaries (O(cells + references)), or when asked; then O(1) per
  // answer and no allocation. The cells whose boundary lists this one (a face's volumes, an edge's
  // faces, a vertex's edges), in increasing position.
  std::span<const std::uint32_t> GetCellsBoundedBy(int iPosition) const;
  // A face's edge-adjacent faces (not itself: a seam makes no face its own neighbour) or a vertex's
  // faces, in the order met along the face's loops or through the vertex's edges; empty for an edge
  // or a volume.
  std::span<const std::uint32_t> GetAdjacentFaces(int iPosition) const;
  // Builds the index now. Building (here or in the first query after a change) is not thread-safe;
  // once the index is built, the queries are const reads and may run from several threads.
  void BuildTopologyIndex() const;

 protected:
  TEVBody();
  ~TEVBody() override;

 private:
  std::vector<TEVCell*> _cells;               // one counted reference each
  std::vector<TEVBaseUnknown_var> _expected;  // cells of _cells, other objects or null
  // Made on the first recorded boundary; its index is rebuilt lazily, hence reached from const queries.
  std::unique_ptr<TEVBodyTopology> _topology;
  const TEVBodyTopology& IndexedTopology() const;
};

TEV_DECLARE_VAR(TEVBody_var, TEVBody);
