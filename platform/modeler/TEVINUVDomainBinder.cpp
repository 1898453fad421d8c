/*
 * Defines the interface's IID and its meta-class, built on the first request and then shared,
 * which GetClassMeta reports for objects that don't override it.
 */
#include "TEVINUVDomainBinder.h"

const IID IID_TEVINUVDomainBinder = {
    0x5a1f3c21, 0x7d4e, 0x4b8a, {0x9e, 0x61, 0x2c, 0x0b, 0x7f, 0x33, 0xa1, 0x02}};

const TEVMetaClass* TEVINUVDomainBinder::MetaObject() {
  static const TEVMetaClass meta("TEVINUVDomainBinder", TEVInterfaceClass, TEVBaseUnknown::MetaObject(),
                                 nullptr, nullptr, 0, &IID_TEVINUVDomainBinder);
  return &meta;
}

const TEVMetaClass* TEVINUVDomainBinder::GetClassMeta() const {
  return MetaObject();
}
