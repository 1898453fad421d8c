// Extension registration and creation in the object modeler.
//
// A module declares an extension of a late type in the dictionary: a TEVFillDictionary object made
// with the extension's meta-class (which records the late type), the meta-class of the interface it
// implements and the module's creator function. A caller then asks for that interface of the late type
// with TEVQueryLateTypeInterface; the object modeler finds the entry and calls the creator, which makes
// the extension through ToCreateBOA.
#pragma once

#include "TEVBaseUnknown.h"
#include "TEVMetaClass.h"

// The creator that the dictionary calls: the implementation object (may be null) and a second object
// reserved for aggregation (this modeler passes null); gives the interface with one reference for the
// caller, or null.
using TEVCreateBOAFunction = IUnknown* (*)(TEVBaseUnknown* iImpl, TEVBaseUnknown* iReserved);
// The allocator of an extension object: a new object with one reference, or null.
using TEVCreateExtensionFunction = TEVBaseUnknown* (*)();

// One dictionary entry: (late type of iExtensionMeta, IID of iInterfaceMeta) -> iCreator. Built
// usually as a module-level object; its destruction removes the entry it made. The fourth argument
// is reserved (null) and the fifth kept as given; both are entered in the registration log. An entry
// for a (late type, interface) already present replaces nothing: the first stays in force and this
// object is inactive.
class TEVSYS_API TEVFillDictionary {
 public:
  TEVFillDictionary(const TEVMetaClass* iExtensionMeta, const TEVMetaClass* iInterfaceMeta,
                    TEVCreateBOAFunction iCreator, const void* iReserved, int iFlags);
  ~TEVFillDictionary();
  TEVFillDictionary(const TEVFillDictionary&) = delete;
  TEVFillDictionary& operator=(const TEVFillDictionary&) = delete;

  // 1 when this object's entry is the one in force.
  int IsActive() const { return _active ? 1 : 0; }

 private:
  const TEVMetaClass* _extensionMeta;
  const TEVMetaClass* _interfaceMeta;
  bool _active = false;
};

// Makes an extension: calls iCreate, makes iImpl the extension's implementation (when not null),
// checks that the extension's GetClassMeta() is iExtensionMeta and asks it for iIID. Gives that
// interface with one reference for the caller; null when the creator gives nothing, the meta-class
// differs, or the interface is not implemented. The creator's own reference is released in every case.
// iReserved is not used.
TEVSYS_API IUnknown* ToCreateBOA(TEVBaseUnknown* iImpl, TEVBaseUnknown* iReserved,
                                 const TEVMetaClass* iExtensionMeta, const IID& iIID,
                                 TEVCreateExtensionFunction iCreate);

// Asks the object modeler for the interface iIID of the late type iLateType, on behalf of iImpl (may
// be null). oInterface is set to null on entry. S_OK with the interface (one reference for the caller)
// made through the dictionary entry's creator; E_NOINTERFACE when no entry matches; E_FAIL when the
// creator gives nothing.
[[nodiscard]] TEVSYS_API HRESULT TEVQueryLateTypeInterface(const char* iLateType, const IID& iIID,
                                                           IUnknown*& oInterface,
                                                           TEVBaseUnknown* iImpl = nullptr);
