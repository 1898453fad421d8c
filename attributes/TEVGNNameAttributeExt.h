// The domain-binder extension of the late type "TEVGNNameAttribute": it tells the object modeler that
// the name attribute's domain is "TEVGNNameAttribute". The object modeler makes it through the
// dictionary entry that start-up step 1 declares, which calls the exported creator.
#pragma once

#include "TEVGNModelExport.h"
#include "TEVINUVDomainBinder.h"

class TEVGNNameAttributeExt final : public TEVINUVDomainBinder {
 public:
  // The extension's meta-class: declared to the object modeler by the first call (at load, by start-up
  // step 1) and kept, so that the object modeler is asked only once.
  static const TEVMetaClass* MetaClass();

  // Start-up step 1: declares the extension in the object modeler's dictionary. The entry lasts until
  // the module is unloaded, so that the dictionary never calls into an unloaded module.
  static void FillDictionary();

  // The kept meta-class, the class name it records, and whether it or one of its bases has a name.
  const TEVMetaClass* GetClassMeta() const override;
  const char* GetClassTypeName() const override;
  int IsKindOfClass(const char* iClassName) const override;

  // Always "TEVGNNameAttribute".
  const char* GetDomainName() override;

 protected:
  ~TEVGNNameAttributeExt() override = default;

 private:
  friend TEVBaseUnknown* CreateNameAttributeExt();
  TEVGNNameAttributeExt() = default;
};

// A new extension with one reference for the caller; null when the object allocator gives no memory.
TEVBaseUnknown* CreateNameAttributeExt();

// The creator of the dictionary entry: makes the extension through ToCreateBOA on behalf of iImpl and
// gives its domain-binder interface with one reference for the caller, or null.
extern "C" TEVGN_API IUnknown* CreateBOATEVINUVDomainBinderTEVGNNameAttributeExt(TEVBaseUnknown* iImpl,
                                                                                 TEVBaseUnknown* iReserved);
