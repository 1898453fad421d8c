/*
 * Supplies the defaults an attribute class inherits unless it overrides them (not persistent, not
 * clonable, not dirty, equal only to itself) and the reference count that governs its lifetime.
 */
#include "TEVNUVAttribute.h"

#include <ostream>

#include "TEVNUVAttrId.h"

int TEVNUVAttribute::IsPersistent() const {
  return 0;
}

int TEVNUVAttribute::Compare(const TEVNUVAttribute* iOther) const {
  return iOther == this ? 0 : 1;
}

int TEVNUVAttribute::IsClonableAttribute() const {
  return 0;
}

void TEVNUVAttribute::ReportClonableAttributes(TEVListPtrNUVVoidP& /*ioAttributes*/) const {}

void TEVNUVAttribute::Dump(std::ostream& ioOut) const {
  const TEVNUVAttrId* id = GetAttributeId();
  const char* name = id ? id->GetName() : nullptr;
  ioOut << (name ? name : "(unregistered)") << " attribute, count " << _refCount << "\n";
}

int TEVNUVAttribute::IsDirty() const {
  return 0;
}

ULONG TEVNUVAttribute::AddRef() {
  return ++_refCount;
}

ULONG TEVNUVAttribute::Release() {
  // The count is copied first because the member no longer exists after the delete; the last
  // Release returns 0.
  const ULONG count = --_refCount;
  if (count == 0) delete this;
  return count;
}

void TEVNUVAttribute::PutObject(TEVBaseUnknown* /*iObject*/) {}

void TEVNUVAttribute::InvalidateExtendedCachesOnTopology() {}
