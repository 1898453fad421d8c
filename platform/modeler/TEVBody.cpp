#include "TEVBody.h"

#include <utility>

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

TEVBody::~TEVBody() {
  _expected.clear();
  for (TEVCell* cell : _cells) {
    cell->_owner = nullptr;  // a cell that outlives its body belongs to no body
    cell->Release();
  }
}

TEVCell* TEVBody::CreateCell(int iDimension) {
  if (iDimension < 0 || iDimension > 3) return nullptr;
  TEVCell* cell = new TEVCell(this, GetCellCount() + 1, iDimension);
  if (!cell) return nullptr;
  _cells.push_back(cell);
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
  std::vector<TEVBaseUnknown_var> expected;
  expected.reserve(static_cast<std::size_t>(iCells.Size()));
  for (int i = 1; i <= iCells.Size(); ++i) {
    TEVBaseUnknown* object = iCells.GetObjectAt(i);
    const TEVCell* cell = iCells[i];
    // The body itself would hold its own last reference and never be freed.
    if (object == this || (cell && !cell->BelongsTo(this))) return E_FAIL;
    expected.emplace_back(object);
  }
  _expected = std::move(expected);
  return S_OK;
}

void TEVBody::GetExpectedCells(TEVListPtrTEVCell& oCells) const {
  oCells.RemoveAll(TEVCollec::KeepAllocatedMemory);
  for (const TEVBaseUnknown_var& object : _expected) oCells.AppendObject(object.GetPointer());
}
