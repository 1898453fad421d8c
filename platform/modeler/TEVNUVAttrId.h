// Attribute identifiers and their registration. A TEVNUVAttrId is an identity (compared by address):
// cells keep attributes by it. SecureInit registers it under a name with the creator of its attribute
// class; the registry, from name to definition, is what the model loader uses to rebuild an attribute
// of a saved identifier name. Destroying an identifier removes its registration.
//
// Construction, SecureInit and destruction are entered in the registration log (TEVRegistrationLog.h).
//
// Threads: the registry may be read (Find, loads) by several threads while one registers or
// unregisters an identifier. A definition stays valid until its identifier is destroyed.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "TEVSysTypes.h"

class TEVNUVAttribute;
class TEVNUVAttributeDef;
class TEVNUVStreamAttribute;

// Makes an empty attribute of a registered class (one reference for the caller), or null.
using TEVNUVCreateAttributeFunction = TEVNUVAttribute* (*)();

class TEVSYS_API TEVNUVAttrId {
 public:
  TEVNUVAttrId();
  ~TEVNUVAttrId();
  TEVNUVAttrId(const TEVNUVAttrId&) = delete;
  TEVNUVAttrId& operator=(const TEVNUVAttrId&) = delete;

  // Registers this identifier under iName, for the attribute class iClassName derived from the class
  // of iParent (null for none; otherwise an identifier already registered), with the class's record
  // version and creator and a short kept as given. oDefinition is set to null on entry, then to the
  // definition. Calling it again with the same name gives the same definition (S_OK). E_FAIL, and
  // nothing registered, for a null or empty name, a name registered by another identifier, an
  // identifier already registered under another name, or a parent that is not registered.
  [[nodiscard]] HRESULT SecureInit(const char* iName, const char* iClassName, const TEVNUVAttrId* iParent,
                                   int iVersion, TEVNUVCreateAttributeFunction iCreate, short iFlags,
                                   TEVNUVAttributeDef*& oDefinition);

  // The registered name (null before registration) and definition (null before registration).
  const char* GetName() const;
  TEVNUVAttributeDef* GetDefinition() const { return _definition.load(std::memory_order_acquire); }
  // 1 when iOther is this identifier or one of its registered parents.
  int IsAKindOf(const TEVNUVAttrId* iOther) const;

 private:
  friend class TEVNUVStreamAttribute;
  struct BaseIdentifier {};
  // The identifier of a modeler base class: built at compile time, so that it exists before any
  // library's start-up, and kept out of the registration log.
  constexpr explicit TEVNUVAttrId(BaseIdentifier) : _logged(false) {}
  [[nodiscard]] HRESULT Register(const char* iName, const char* iClassName, const TEVNUVAttrId* iParent,
                                 int iVersion, TEVNUVCreateAttributeFunction iCreate, short iFlags,
                                 TEVNUVAttributeDef*& oDefinition);
  void Unregister();

  std::atomic<TEVNUVAttributeDef*> _definition{nullptr};
  bool _logged = true;
};

class TEVSYS_API TEVNUVAttributeDef {
 public:
  const char* GetName() const { return _name.c_str(); }
  const char* GetClassName() const { return _className.c_str(); }
  const TEVNUVAttrId* GetIdentifier() const { return _identifier; }
  const TEVNUVAttrId* GetParentIdentifier() const { return _parent; }
  int GetVersion() const { return _version; }
  short GetFlags() const { return _flags; }
  TEVNUVCreateAttributeFunction GetCreator() const { return _create; }

  // A new empty attribute from the creator, or null (no creator, or the creator gave nothing).
  TEVNUVAttribute* CreateAttribute() const;

  // The definition registered under the name, or null. Names are compared by all their bytes: a name
  // with a NUL inside is never registered.
  static const TEVNUVAttributeDef* Find(const char* iName);
  static const TEVNUVAttributeDef* Find(std::string_view iName);

  TEVNUVAttributeDef(std::string iName, std::string iClassName, const TEVNUVAttrId* iIdentifier,
                     const TEVNUVAttrId* iParent, int iVersion, TEVNUVCreateAttributeFunction iCreate,
                     short iFlags);
  TEVNUVAttributeDef(const TEVNUVAttributeDef&) = delete;
  TEVNUVAttributeDef& operator=(const TEVNUVAttributeDef&) = delete;

 private:
  std::string _name;
  std::string _className;
  const TEVNUVAttrId* _identifier;
  const TEVNUVAttrId* _parent;
  int _version;
  TEVNUVCreateAttributeFunction _create;
  short _flags;
};
