/*
 * Supplies the geometry base class's run-time description, linked to that of TEVBaseUnknown for
 * kind checks, and makes plain instances.
 */
#include "TEVGeometry.h"

const TEVMetaClass* TEVGeometry::MetaObject() {
  static const TEVMetaClass meta("TEVGeometry", TEVImplementationClass, TEVBaseUnknown::MetaObject(), nullptr,
                                 nullptr, 0, nullptr);
  return &meta;
}

const TEVMetaClass* TEVGeometry::GetClassMeta() const {
  return MetaObject();
}

TEVGeometry_var TEVGeometry::Create() {
  return TEVVar<TEVGeometry>::Adopt(new TEVGeometry());
}
