#include "TEVCell.h"

#include <atomic>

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

std::uint64_t TEVCell::NewMark() {
  // Constant-initialised: no static initialiser runs for it. 64 bits never wrap in a process's life.
  static constinit std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

TEVCell::~TEVCell() {
  // Attributes are released in reverse order of attachment; none of them refers to another here.
  while (!_moreAttributes.empty()) {
    TEVNUVAttribute* attribute = _moreAttributes.back();
    _moreAttributes.pop_back();
    attribute->Release();
  }
  if (TEVNUVAttribute* attribute = _firstAttribute) {
    _firstAttribute = nullptr;
    attribute->Release();
  }
  // From here on the object is no longer a cell, as a dynamic_cast would tell during the bases'
  // destructors.
  SetObjectKind(ObjectKind::kOther);
}

TEVNUVAttribute* TEVCell::FindLaterAttribute(const TEVNUVAttrId* iId) const {
  for (TEVNUVAttribute* attribute : _moreAttributes) {
    if (attribute->GetAttributeId() == iId) return attribute;
  }
  return nullptr;
}

HRESULT TEVCell::PutAnotherAttribute(TEVNUVAttribute* iAttribute) {
  if (!iAttribute) return E_FAIL;
  const TEVNUVAttrId* id = iAttribute->GetAttributeId();
  if (!id) return E_FAIL;
  const std::size_t count = static_cast<std::size_t>(GetAttributeCount());
  for (std::size_t i = 0; i < count; ++i) {
    TEVNUVAttribute*& slot = Slot(i);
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
  if (!_firstAttribute) {
    _firstAttribute = iAttribute;
  } else {
    _moreAttributes.push_back(iAttribute);
  }
  iAttribute->AddRef();
  iAttribute->PutObject(this);
  return S_OK;
}

HRESULT TEVCell::RemoveAttribute(const TEVNUVAttrId* iId) {
  if (!iId) return E_FAIL;
  const std::size_t count = static_cast<std::size_t>(GetAttributeCount());
  for (std::size_t i = 0; i < count; ++i) {
    if (Slot(i)->GetAttributeId() != iId) continue;
    // Off the cell first: the release may destroy the attribute, whose destructor must not find it here.
    TEVNUVAttribute* removed = Slot(i);
    if (i == 0) {
      if (_moreAttributes.empty()) {
        _firstAttribute = nullptr;
      } else {
        _firstAttribute = _moreAttributes.front();
        _moreAttributes.erase(_moreAttributes.begin());
      }
    } else {
      _moreAttributes.erase(_moreAttributes.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
    removed->Release();
    return S_OK;
  }
  return E_FAIL;
}

TEVNUVAttribute* TEVCell::GetAttributeAt(int iPosition) const {
  if (iPosition < 1 || iPosition > GetAttributeCount())
    TEVCollec::AbortOutOfRange("TEVCell attributes", iPosition, GetAttributeCount());
  return iPosition == 1 ? _firstAttribute : _moreAttributes[static_cast<std::size_t>(iPosition - 2)];
}
