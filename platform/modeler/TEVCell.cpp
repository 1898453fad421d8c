#include "TEVCell.h"

#include "TEVCollec.h"
#include "TEVNUVAttribute.h"

const TEVMetaClass* TEVCell::MetaObject() {
  static const TEVMetaClass meta("TEVCell", TEVImplementationClass, TEVGeometry::MetaObject(), nullptr,
                                 nullptr, 0, nullptr);
  return &meta;
}

const TEVMetaClass* TEVCell::GetClassMeta() const {
  return MetaObject();
}

TEVCell::~TEVCell() {
  // Attributes are released in reverse order of attachment; none of them refers to another here.
  while (!_attributes.empty()) {
    TEVNUVAttribute* attribute = _attributes.back();
    _attributes.pop_back();
    attribute->Release();
  }
}

TEVNUVAttribute* TEVCell::FindAttribute(const TEVNUVAttrId* iId) const {
  if (!iId) return nullptr;
  for (TEVNUVAttribute* attribute : _attributes) {
    if (attribute->GetAttributeId() == iId) return attribute;
  }
  return nullptr;
}

HRESULT TEVCell::PutAttribute(TEVNUVAttribute* iAttribute) {
  if (!iAttribute) return E_FAIL;
  const TEVNUVAttrId* id = iAttribute->GetAttributeId();
  if (!id) return E_FAIL;
  for (TEVNUVAttribute*& slot : _attributes) {
    if (slot->GetAttributeId() != id) continue;
    if (slot == iAttribute) return S_OK;
    // The new one is taken before the old one is let go: the old may be the last holder of something
    // the new one needs.
    iAttribute->AddRef();
    TEVNUVAttribute* replaced = slot;
    slot = iAttribute;
    replaced->Release();
    iAttribute->PutObject(this);
    return S_OK;
  }
  // Stored before it is counted: a list that cannot grow leaves the attribute as it was.
  _attributes.push_back(iAttribute);
  iAttribute->AddRef();
  iAttribute->PutObject(this);
  return S_OK;
}

HRESULT TEVCell::RemoveAttribute(const TEVNUVAttrId* iId) {
  if (!iId) return E_FAIL;
  for (auto it = _attributes.begin(); it != _attributes.end(); ++it) {
    if ((*it)->GetAttributeId() != iId) continue;
    // Off the cell first: the release may destroy the attribute, whose destructor must not find it here.
    TEVNUVAttribute* removed = *it;
    _attributes.erase(it);
    removed->Release();
    return S_OK;
  }
  return E_FAIL;
}

TEVNUVAttribute* TEVCell::GetAttributeAt(int iPosition) const {
  if (iPosition < 1 || iPosition > GetAttributeCount())
    TEVCollec::AbortOutOfRange("TEVCell attributes", iPosition, GetAttributeCount());
  return _attributes[static_cast<std::size_t>(iPosition - 1)];
}
