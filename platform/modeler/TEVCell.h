// A topological cell of a body (vertex, edge, face or volume by its dimension). Cells are made by
// their body (TEVBody::CreateCell), which holds a reference on each for its own life.
//
// Attributes. A cell carries at most one attribute per identifier (TEVNUVAttrId, compared by
// address). FindAttribute lends the attribute of an identifier (no reference added). PutAttribute
// attaches one: the cell adds a reference to the new attribute before it releases the one of the same
// identifier it replaces, so re-attaching the attribute a cell already carries changes nothing.
// RemoveAttribute takes the attribute of an identifier off the cell and releases the cell's reference
// on it. The cell releases its attributes when it is destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "TEVGeometry.h"
#include "TEVNUVAttribute.h"

class TEVBody;
class TEVNUVAttrId;

class TEVSYS_API TEVCell : public TEVGeometry {
 public:
  // The implementation meta-class "TEVCell", based on TEVGeometry.
  static const TEVMetaClass* MetaObject();
  const TEVMetaClass* GetClassMeta() const override;

  // 0 vertex, 1 edge, 2 face, 3 volume.
  int GetDimension() const { return _dimension; }
  // The cell's position in its body, 1 for the first cell made; it never changes, as a body never
  // loses a cell.
  int GetTag() const { return _tag; }
  // Whether the cell was made by this body (compares addresses only).
  bool BelongsTo(const TEVBody* iBody) const { return _owner == iBody; }

  // The attribute of the identifier, or null (also for a null identifier); no reference added. The
  // first attribute (a cell usually carries only that one) is tested here, without a call.
  TEVNUVAttribute* FindAttribute(const TEVNUVAttrId* iId) const {
    if (!iId || !_firstAttribute) return nullptr;
    if (_firstAttribute->GetAttributeId() == iId) return _firstAttribute;
    return _moreAttributes.empty() ? nullptr : FindLaterAttribute(iId);
  }
  // Attaches the attribute (see above) and tells it with its PutObject. E_FAIL, and no change, for a
  // null attribute or one without identifier.
  [[nodiscard]] HRESULT PutAttribute(TEVNUVAttribute* iAttribute) {
    // A cell without attributes (a new one) takes the attribute here, without a call.
    if (_firstAttribute || !iAttribute || !iAttribute->GetAttributeId())
      return PutAnotherAttribute(iAttribute);
    _firstAttribute = iAttribute;
    iAttribute->AddRef();
    iAttribute->PutObject(this);
    return S_OK;
  }
  // Takes the attribute of the identifier off the cell; the others keep their order. E_FAIL, and no
  // change, when the cell carries none of the identifier (also for a null identifier).
  [[nodiscard]] HRESULT RemoveAttribute(const TEVNUVAttrId* iId);
  // Attributes in the order they were first attached: positions 1 to GetAttributeCount(); any other
  // position aborts.
  int GetAttributeCount() const { return _firstAttribute ? 1 + static_cast<int>(_moreAttributes.size()) : 0; }
  TEVNUVAttribute* GetAttributeAt(int iPosition) const;

  // The object as a cell, or null: what a handle of cells reads instead of a dynamic_cast.
  static TEVCell* CastFromKind(TEVBaseUnknown* iObject) {
    return iObject && iObject->GetObjectKind() == ObjectKind::kCell ? static_cast<TEVCell*>(iObject)
                                                                    : nullptr;
  }

  // A mark that one pass over cells sets and tests instead of keeping a set of the cells it treated. A
  // pass takes a value from NewMark, which never gives the same value twice in a process (from any
  // thread), so no cell carries it before the pass sets it. A new cell carries none (0).
  static std::uint64_t NewMark();
  void SetMark(std::uint64_t iMark) { _mark = iMark; }
  bool HasMark(std::uint64_t iMark) const { return _mark == iMark; }

 protected:
  ~TEVCell() override;

 private:
  friend class TEVBody;
  TEVCell(const TEVBody* iOwner, int iTag, int iDimension)
      : _owner(iOwner), _tag(iTag), _dimension(iDimension) {
    SetObjectKind(ObjectKind::kCell);
  }

  // PutAttribute on a cell that carries attributes already, or of an attribute that it refuses.
  [[nodiscard]] HRESULT PutAnotherAttribute(TEVNUVAttribute* iAttribute);
  // FindAttribute past the first attribute.
  TEVNUVAttribute* FindLaterAttribute(const TEVNUVAttrId* iId) const;
  // The attribute at 0-based position i of attachment order.
  TEVNUVAttribute*& Slot(std::size_t i) { return i == 0 ? _firstAttribute : _moreAttributes[i - 1]; }

  const TEVBody* _owner;
  int _tag;
  int _dimension;
  std::uint64_t _mark = 0;
  // The attributes, one counted reference each, in attachment order: the first in the cell itself (a
  // cell usually carries one, which then costs no block of its own), the others after it.
  TEVNUVAttribute* _firstAttribute = nullptr;
  std::vector<TEVNUVAttribute*> _moreAttributes;
};

TEV_DECLARE_VAR(TEVCell_var, TEVCell);
