/*
 * Implements the reference count, the interface lookup and the implementation link shared by the
 * modeler's objects. Both lookups walk from the object's own meta-class towards its bases, so a
 * derived class takes part by overriding GetClassMeta. An object that is its own implementation
 * holds no reference on itself, a rule that SetImpl and the destructor must both keep.
 */
#include "TEVBaseUnknown.h"

#include <cstring>

#include "TEVCountedAllocator.h"
#include "TEVMetaClass.h"

bool operator==(const IID& iFirst, const IID& iSecond) {
  return iFirst.Data1 == iSecond.Data1 && iFirst.Data2 == iSecond.Data2 && iFirst.Data3 == iSecond.Data3 &&
         std::memcmp(iFirst.Data4, iSecond.Data4, sizeof iFirst.Data4) == 0;
}

// The identifier that COM defines for IUnknown.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_TEVBaseUnknown = {0x5a1f3c20, 0x7d4e, 0x4b8a, {0x9e, 0x61, 0x2c, 0x0b, 0x7f, 0x33, 0xa1, 0x01}};

// Since this is noexcept, a null result makes the new expression give null without running the
// constructor.
void* TEVBaseUnknown::operator new(std::size_t iSize) noexcept {
  return tev_detail::BaseUnknownAllocator().Allocate(iSize);
}

void TEVBaseUnknown::operator delete(void* iObject) noexcept {
  tev_detail::BaseUnknownAllocator().Free(iObject);
}

const TEVMetaClass* TEVBaseUnknown::MetaObject() {
  // Built on the first call, so code that runs during static initialisation can already use it.
  static const TEVMetaClass meta("TEVBaseUnknown", TEVInterfaceClass, nullptr, nullptr, nullptr, 0,
                                 &IID_TEVBaseUnknown);
  return &meta;
}

TEVBaseUnknown::~TEVBaseUnknown() {
  // Gives back the reference taken by SetImpl. The link to itself was never counted, so it must
  // not be released.
  if (_impl && _impl != this) _impl->Release();
}

HRESULT TEVBaseUnknown::QueryInterface(const IID& iIID, void** oInterface) {
  if (!oInterface) return E_POINTER;
  *oInterface = nullptr;
  // IUnknown is tested on its own, apart from the meta-classes. In the walk, a meta-class without
  // an IID is passed over.
  bool found = iIID == IID_IUnknown;
  for (const TEVMetaClass* meta = GetClassMeta(); meta && !found; meta = meta->GetBaseMeta()) {
    found = meta->GetIID() && *meta->GetIID() == iIID;
  }
  if (!found) return E_NOINTERFACE;
  // This reference belongs to the caller, who must Release it.
  AddRef();
  *oInterface = static_cast<IUnknown*>(this);
  return S_OK;
}

HRESULT TEVBaseUnknown::QueryInterface(const char* iInterfaceName, void** oInterface) {
  if (!oInterface) return E_POINTER;
  *oInterface = nullptr;
  if (!iInterfaceName) return E_NOINTERFACE;
  bool found = std::strcmp(iInterfaceName, "IUnknown") == 0;
  for (const TEVMetaClass* meta = GetClassMeta(); meta && !found; meta = meta->GetBaseMeta()) {
    // A class name answers only if its meta-class has an IID; a class without one is not an
    // interface, even when the object is of that class.
    found = meta->GetIID() && std::strcmp(meta->GetClassName(), iInterfaceName) == 0;
  }
  if (!found) return E_NOINTERFACE;
  AddRef();
  *oInterface = static_cast<IUnknown*>(this);
  return S_OK;
}

ULONG TEVBaseUnknown::AddRef() {
  return ++_refCount;
}

ULONG TEVBaseUnknown::Release() {
  // Kept in a local because the member is gone once the object has deleted itself.
  const ULONG count = --_refCount;
  if (count == 0) delete this;
  return count;
}

HRESULT TEVBaseUnknown::GetTypeInfoCount(unsigned int* oCount) {
  if (!oCount) return E_POINTER;
  *oCount = 0;
  return S_OK;
}

HRESULT TEVBaseUnknown::GetTypeInfo(unsigned int /*iIndex*/, unsigned long /*iLocale*/, void** oTypeInfo) {
  if (oTypeInfo) *oTypeInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT TEVBaseUnknown::GetIDsOfNames(const IID& /*iIID*/, char** /*iNames*/, unsigned int /*iCount*/,
                                      unsigned long /*iLocale*/, long* /*oIds*/) {
  return E_NOTIMPL;
}

HRESULT TEVBaseUnknown::Invoke(long /*iId*/, const IID& /*iIID*/, unsigned long /*iLocale*/,
                               unsigned short /*iFlags*/, void* /*ioParameters*/, void* /*oResult*/,
                               void* /*oException*/, unsigned int* /*oArgError*/) {
  return E_NOTIMPL;
}

const TEVMetaClass* TEVBaseUnknown::GetClassMeta() const {
  return MetaObject();
}

const char* TEVBaseUnknown::GetClassTypeName() const {
  const TEVMetaClass* meta = GetClassMeta();
  return meta ? meta->GetClassName() : "";
}

int TEVBaseUnknown::IsKindOfClass(const char* iClassName) const {
  const TEVMetaClass* meta = GetClassMeta();
  return meta ? meta->IsAKindOf(iClassName) : 0;
}

TEVBaseUnknown* TEVBaseUnknown::GetImpl() const {
  return _impl;
}

void TEVBaseUnknown::SetImpl(TEVBaseUnknown* iImpl) {
  if (iImpl == _impl) return;
  // The new reference is taken before the old one is released, since releasing the old
  // implementation could otherwise destroy the new one. A reference on itself would keep the count
  // from ever reaching 0.
  if (iImpl && iImpl != this) iImpl->AddRef();
  TEVBaseUnknown* old = _impl;
  _impl = iImpl;
  if (old && old != this) old->Release();
}

int TEVBaseUnknown::IsNull() const {
  return _impl ? 0 : 1;
}

int TEVBaseUnknown::IsEqual(const TEVBaseUnknown* iOther) const {
  // An object without an implementation equals nothing, not even itself.
  if (!iOther || !_impl) return 0;
  return _impl == iOther->GetImpl() ? 1 : 0;
}

HRESULT TEVBaseUnknown::ChangeComponentState(int iFromState, int iToState) {
  // The caller must name the current state: from a new object's 0, a change from 0 to 1 succeeds
  // once, and repeating it fails.
  if (_state != iFromState) return E_FAIL;
  _state = iToState;
  return S_OK;
}
