#include "TEVGNNameAttributeExt.h"

#include "TEVObjectModeler.h"

namespace {

// Written once, at load, and only read afterwards.
constinit const TEVMetaClass* gExtensionMeta = nullptr;

}  // namespace

const TEVMetaClass* TEVGNNameAttributeExt::MetaClass() {
  if (!gExtensionMeta)
    gExtensionMeta = fct_RetrieveMetaObject("TEVGNNameAttributeExt", TEVCodeExtensionClass,
                                            TEVINUVDomainBinder::MetaObject(), "TEVGNNameAttribute",
                                            "TEVGNLabelModel", 32L);
  return gExtensionMeta;
}

void TEVGNNameAttributeExt::FillDictionary() {
  const TEVMetaClass* interfaceMeta = TEVINUVDomainBinder::MetaObject();
  const TEVMetaClass* extensionMeta = MetaClass();
  // A function-local static: built by this first call, destroyed (its entry removed) when the module
  // that holds it is unloaded.
  static const TEVFillDictionary entry(extensionMeta, interfaceMeta,
                                       &CreateBOATEVINUVDomainBinderTEVGNNameAttributeExt, nullptr, 1);
}

const TEVMetaClass* TEVGNNameAttributeExt::GetClassMeta() const {
  return MetaClass();
}

const char* TEVGNNameAttributeExt::GetClassTypeName() const {
  const TEVMetaClass* meta = MetaClass();
  return meta ? meta->GetClassName() : "";
}

int TEVGNNameAttributeExt::IsKindOfClass(const char* iClassName) const {
  const TEVMetaClass* meta = MetaClass();
  return meta ? meta->IsAKindOf(iClassName) : 0;
}

const char* TEVGNNameAttributeExt::GetDomainName() {
  return "TEVGNNameAttribute";
}

TEVBaseUnknown* CreateNameAttributeExt() {
  return new TEVGNNameAttributeExt();  // null, without a constructor call, when the allocator gives none
}

IUnknown* CreateBOATEVINUVDomainBinderTEVGNNameAttributeExt(TEVBaseUnknown* iImpl,
                                                            TEVBaseUnknown* iReserved) {
  return ToCreateBOA(iImpl, iReserved, TEVGNNameAttributeExt::MetaClass(), IID_TEVINUVDomainBinder,
                     &CreateNameAttributeExt);
}
