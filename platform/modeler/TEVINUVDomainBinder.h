// The modeler's domain-binder interface: an extension that tells which attribute domain a late type
// belongs to.
#pragma once

#include "TEVBaseUnknown.h"
#include "TEVMetaClass.h"

extern TEVSYS_API const IID IID_TEVINUVDomainBinder;

class TEVSYS_API TEVINUVDomainBinder : public TEVBaseUnknown {
 public:
  // The interface meta-class "TEVINUVDomainBinder", based on TEVBaseUnknown, with
  // IID_TEVINUVDomainBinder.
  static const TEVMetaClass* MetaObject();

  const TEVMetaClass* GetClassMeta() const override;

  // The name of the domain, as narrow text that stays valid while the extension lives.
  virtual const char* GetDomainName() = 0;

 protected:
  TEVINUVDomainBinder() = default;
};
