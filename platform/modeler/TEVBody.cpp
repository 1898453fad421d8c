/*
 * Keeps a body's cells, the list of cells expected to carry a name, and the boundaries that tie
 * cells together. A cell is identified by its 1-based position, which is also its tag, so
 * boundaries are stored and answered as plain integers. The cell-based setters translate pointers
 * to positions and funnel into SetBoundary, which validates the whole request before the topology
 * object stores it. That object exists only once a boundary has been recorded, so readers treat
 * its absence as no boundary. Reverse queries rebuild its index on demand when a new cell or
 * recording has made it stale.
 */
#include "TEVBody.h"

#include <utility>

#include "TEVBodyTopology.h"
#include "TEVCollec.h"

const TEVMetaClass* TEVBody::MetaObject() {
  static const TEVMetaClass meta("TEVBody", TEVImplementationClass, TEVBaseUnknown::MetaObject(), nullptr,
                                 nullptr, 0, nullptr);
  return &meta;
}

const TEVMetaClass* TEVBody::GetClassMeta() const {
  return MetaObject();
}

TEVBody_var TEVBody::Create() {
  return TEVBody_var::Adopt(new TEVBody());
}

TEVBody::TEVBody() = default;

TEVBody::~TEVBody() {
  // Dropped while the body still holds its own reference on each cell, so no cell is destroyed
  // until the loop below has cleared its owner.
  _expected.clear();
  for (TEVCell* cell : _cells) {
    cell->_owner = nullptr;  // a cell that outlives its body belongs to no body
    cell->Release();
  }
}

TEVCell* TEVBody::CreateCell(int iDimension) {
  if (iDimension < 0 || iDimension > 3) return nullptr;
  // The count is read before the append, so the tag equals the position the cell is about to take:
  // with four cells present, the new one gets 5.
  TEVCell* cell = new TEVCell(this, GetCellCount() + 1, iDimension);
  if (!cell) return nullptr;
  _cells.push_back(cell);
  // The index has one slot per cell, so one built for five cells cannot answer for a sixth.
  if (_topology) _topology->MakeStale();
  return cell;
}

TEVCell* TEVBody::GetCell(int iPosition) const {
  if (iPosition < 1 || iPosition > GetCellCount())
    TEVCollec::AbortOutOfRange("TEVBody cells", iPosition, GetCellCount());
  return _cells[static_cast<std::size_t>(iPosition - 1)];
}

void TEVBody::GetCells(TEVListPtrTEVCell& oCells) const {
  oCells.RemoveAll(TEVCollec::KeepAllocatedMemory);
  for (TEVCell* cell : _cells) oCells.Append(cell);
}

HRESULT TEVBody::SetExpectedCells(const TEVListPtrTEVCell& iCells) {
  // Filled aside, so a refused entry leaves the current list untouched.
  std::vector<TEVBaseUnknown_var> expected;
  expected.reserve(static_cast<std::size_t>(iCells.Size()));
  for (int i = 1; i <= iCells.Size(); ++i) {
    TEVBaseUnknown* object = iCells.GetObjectAt(i);
    // Null for an empty entry and for an object that is not a cell; both are accepted unless the
    // object is this body.
    const TEVCell* cell = iCells[i];
    // The body itself would hold its own last reference and never be freed.
    if (object == this || (cell && !cell->BelongsTo(this))) return E_FAIL;
    expected.emplace_back(object);
  }
  // The old references go only now, after the new ones are held, so an object on both lists
  // survives the swap.
  _expected = std::move(expected);
  return S_OK;
}

void TEVBody::GetExpectedCells(TEVListPtrTEVCell& oCells) const {
  oCells.RemoveAll(TEVCollec::KeepAllocatedMemory);
  // Entries go back as plain objects because some may be null or not cells.
  for (const TEVBaseUnknown_var& object : _expected) oCells.AppendObject(object.GetPointer());
}

namespace {

// The dimension a cell's boundary lists: faces for a volume, edges for a face, vertices for an edge;
// -1 for a vertex, which has none.
int BoundaryDimension(int iDimension) {
  return iDimension - 1;
}

}  // namespace

HRESULT TEVBody::SetBoundary(int iPosition, std::span<const std::uint32_t> iGroupSizes,
                             std::span<const std::uint32_t> iPositions) {
  if (iPosition < 1 || iPosition > GetCellCount()) return E_FAIL;
  const int dimension = _cells[static_cast<std::size_t>(iPosition - 1)]->GetDimension();
  const int listed = BoundaryDimension(dimension);
  if (listed < 0) return E_FAIL;
  // Summed in size_t so that large 32-bit sizes do not wrap on 64-bit platforms and match by
  // accident.
  std::size_t total = 0;
  for (const std::uint32_t size : iGroupSizes) {
    // An empty shell or loop bounds nothing; an edge's one list may be empty (a closed curve).
    if (size == 0 && dimension != 1) return E_FAIL;
    total += size;
  }
  // The topology derives each group's end from the sizes alone, so a mismatch would shift this
  // boundary and those recorded after it.
  if (total != iPositions.size()) return E_FAIL;
  if (dimension == 1) {
    // An edge needs its single group even without vertices: sizes {0} are accepted, an empty size
    // list is not.
    if (iGroupSizes.size() != 1 || total > 2) return E_FAIL;
    if (total == 2 && iPositions[0] == iPositions[1]) return E_FAIL;  // one vertex is listed once
  }
  const auto count = static_cast<std::uint32_t>(GetCellCount());
  for (const std::uint32_t position : iPositions) {
    // Zero must be refused before the lookup below, where position - 1 would wrap around as
    // unsigned.
    if (position < 1 || position > count) return E_FAIL;
    if (_cells[position - 1]->GetDimension() != listed) return E_FAIL;
  }
  // Created only after every check has passed, so a refused call leaves a body without boundaries
  // as it was.
  if (!_topology) _topology = std::make_unique<TEVBodyTopology>();
  _topology->Set(static_cast<std::uint32_t>(iPosition), iGroupSizes, iPositions);
  return S_OK;
}

namespace {

// The groups of cells as sizes and positions; false when a cell is null or not the body's.
bool Positions(const TEVBody* iBody, const std::vector<std::vector<TEVCell*>>& iGroups,
               std::vector<std::uint32_t>& oSizes, std::vector<std::uint32_t>& oPositions) {
  for (const std::vector<TEVCell*>& group : iGroups) {
    oSizes.push_back(static_cast<std::uint32_t>(group.size()));
    for (const TEVCell* cell : group) {
      // Ownership has to be checked here, since a bare position no longer tells which body it came
      // from.
      if (!cell || !cell->BelongsTo(iBody)) return false;
      // Groups {a, b} and {c} with tags 4, 5 and 9 become sizes {2, 1} and positions {4, 5, 9}.
      oPositions.push_back(static_cast<std::uint32_t>(cell->GetTag()));
    }
  }
  return true;
}

}  // namespace

HRESULT TEVBody::SetVolumeShells(const TEVCell* iVolume, const std::vector<std::vector<TEVCell*>>& iShells) {
  std::vector<std::uint32_t> sizes, positions;
  // The kind is checked here because SetBoundary takes its rules from the cell's own dimension and
  // would accept a face with edges.
  if (!iVolume || !iVolume->BelongsTo(this) || iVolume->GetDimension() != 3) return E_FAIL;
  if (!Positions(this, iShells, sizes, positions)) return E_FAIL;
  return SetBoundary(iVolume->GetTag(), sizes, positions);
}

HRESULT TEVBody::SetFaceLoops(const TEVCell* iFace, const std::vector<std::vector<TEVCell*>>& iLoops) {
  std::vector<std::uint32_t> sizes, positions;
  if (!iFace || !iFace->BelongsTo(this) || iFace->GetDimension() != 2) return E_FAIL;
  if (!Positions(this, iLoops, sizes, positions)) return E_FAIL;
  return SetBoundary(iFace->GetTag(), sizes, positions);
}

HRESULT TEVBody::SetEdgeVertices(const TEVCell* iEdge, const std::vector<TEVCell*>& iVertices) {
  std::vector<std::uint32_t> sizes, positions;
  if (!iEdge || !iEdge->BelongsTo(this) || iEdge->GetDimension() != 1) return E_FAIL;
  // The braces wrap the vertices as one group, so an empty list still yields sizes {0}.
  if (!Positions(this, {iVertices}, sizes, positions)) return E_FAIL;
  return SetBoundary(iEdge->GetTag(), sizes, positions);
}

bool TEVBody::HasBoundaries() const {
  return _topology && _topology->RecordedCount() > 0;
}

bool TEVBody::HasBoundary(int iPosition) const {
  (void)GetCell(iPosition);  // aborts out of range
  return _topology && _topology->Has(static_cast<std::uint32_t>(iPosition));
}

int TEVBody::GetBoundaryGroupCount(int iPosition) const {
  (void)GetCell(iPosition);
  return _topology ? static_cast<int>(_topology->GroupCount(static_cast<std::uint32_t>(iPosition))) : 0;
}

std::span<const std::uint32_t> TEVBody::GetBoundaryGroup(int iPosition, int iGroup) const {
  const int count = GetBoundaryGroupCount(iPosition);
  // Without a topology the count is 0, so every group number aborts here and the pointer below is
  // never null.
  if (iGroup < 1 || iGroup > count) TEVCollec::AbortOutOfRange("TEVBody boundary groups", iGroup, count);
  // Groups are numbered from 1 here and from 0 in the topology.
  return _topology->Group(static_cast<std::uint32_t>(iPosition), static_cast<std::uint32_t>(iGroup - 1));
}

std::span<const std::uint32_t> TEVBody::GetBoundaryCells(int iPosition) const {
  (void)GetCell(iPosition);
  return _topology ? _topology->All(static_cast<std::uint32_t>(iPosition)) : std::span<const std::uint32_t>();
}

const TEVBodyTopology& TEVBody::IndexedTopology() const {
  // Callers must have checked that a topology exists; building does nothing without one, and the
  // next line dereferences it.
  BuildTopologyIndex();
  return *_topology;
}

void TEVBody::BuildTopologyIndex() const {
  // Comparing the cell count as well as the stale flag ensures the index covers every current
  // cell.
  if (!_topology || _topology->Indexed(static_cast<std::uint32_t>(_cells.size()))) return;
  _topology->BuildIndex(_cells);
}

std::span<const std::uint32_t> TEVBody::GetCellsBoundedBy(int iPosition) const {
  (void)GetCell(iPosition);
  if (!_topology) return {};
  // For an edge shared by faces 7 and 9 this gives {7, 9}; a seam edge, listed twice by one face,
  // gives that face once.
  return IndexedTopology().BoundedBy(static_cast<std::uint32_t>(iPosition));
}

std::span<const std::uint32_t> TEVBody::GetAdjacentFaces(int iPosition) const {
  (void)GetCell(iPosition);
  if (!_topology) return {};
  return IndexedTopology().Adjacent(static_cast<std::uint32_t>(iPosition));
}
