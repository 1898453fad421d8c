// Meta-classes of the object modeler: the class name, its kind, its base meta-class (for an
// extension, the interface it implements), and for an interface its IID. Built-in classes keep theirs
// in a function-local static (MetaObject()); modules declare theirs with fct_RetrieveMetaObject, which
// keeps them in the modeler's registry for the life of the process.
#pragma once

#include <string>

#include "TEVBaseUnknown.h"

enum ENUMTypeOfClass : int {
  TEVImplementationClass = 0,  // a class whose objects the modeler makes (cells, bodies, geometry)
  TEVInterfaceClass = 1,       // an abstract interface with an IID
  TEVDataExtensionClass = 2,   // an extension that carries data of its own
  TEVCacheExtensionClass = 3,  // an extension rebuilt on demand
  TEVCodeExtensionClass = 4,   // an extension with behaviour only (no fields)
};

class TEVSYS_API TEVMetaClass {
 public:
  // iBase, iLateType and iComponent may be null; iIID is given for interfaces only. The meta-class
  // copies the texts and the IID.
  TEVMetaClass(const char* iClassName, ENUMTypeOfClass iKind, const TEVMetaClass* iBase,
               const char* iLateType, const char* iComponent, long iFlags, const IID* iIID);
  TEVMetaClass(const TEVMetaClass&) = delete;
  TEVMetaClass& operator=(const TEVMetaClass&) = delete;

  const char* GetClassName() const { return _className.c_str(); }
  ENUMTypeOfClass GetTypeOfClass() const { return _kind; }
  const TEVMetaClass* GetBaseMeta() const { return _base; }
  // The late type the class extends ("" when none), and the component that declared it ("" when none).
  const char* GetLateType() const { return _lateType.c_str(); }
  const char* GetComponentName() const { return _component.c_str(); }
  // The long given at declaration, kept as given.
  long GetFlags() const { return _flags; }
  // The IID of an interface, null for other kinds.
  const IID* GetIID() const { return _hasIID ? &_iid : nullptr; }

  // 1 when this meta-class or one of its bases has the class name, 0 otherwise (also for null).
  int IsAKindOf(const char* iClassName) const;
  // 1 when iOther is this meta-class or one of its bases.
  int IsAKindOf(const TEVMetaClass* iOther) const;

 private:
  std::string _className;
  ENUMTypeOfClass _kind;
  const TEVMetaClass* _base;
  std::string _lateType;
  std::string _component;
  long _flags;
  bool _hasIID;
  IID _iid;
};

// Declares (on the first call for a class name) or finds (on later calls) the meta-class of a module's
// class: its name, kind, base/interface meta-class, late type, component and a long kept as given.
// The first declaration of a name wins; later calls give the same object whatever their arguments.
// Null for a null or empty class name. Every call is counted and entered in the registration log
// (TEVRegistrationLog.h) with its arguments.
TEVSYS_API TEVMetaClass* fct_RetrieveMetaObject(const char* iClassName, ENUMTypeOfClass iKind,
                                                const TEVMetaClass* iInterfaceMeta, const char* iLateType,
                                                const char* iComponent, long iFlags);

namespace tev_test {
// Calls of fct_RetrieveMetaObject since the process started (or the last reset).
TEVSYS_API int RetrieveMetaObjectCalls();
TEVSYS_API void ResetRetrieveMetaObjectCalls();
}  // namespace tev_test
