#include "TEVNUVAttrId.h"

#include <memory>
#include <unordered_map>

#include "TEVNUVAttribute.h"
#include "TEVRegistrationLog.h"

namespace {

using Registry = std::unordered_map<std::string, std::unique_ptr<TEVNUVAttributeDef>>;

// Allocated once and never freed: identifiers register during other libraries' static initialisation
// and unregister during their destruction.
Registry& TheRegistry() {
  static auto* registry = new Registry();
  return *registry;
}

}  // namespace

TEVNUVAttrId::TEVNUVAttrId() {
  TEVRegistrationLogAdd({TEVRegistrationKind::kAttrIdConstruct, {}, {}, {this}, {}});
}

TEVNUVAttrId::~TEVNUVAttrId() {
  if (_logged) TEVRegistrationLogAdd({TEVRegistrationKind::kAttrIdDestroy, {}, {}, {this}, {}});
  Unregister();
}

void TEVNUVAttrId::Unregister() {
  if (!_definition) return;
  Registry& registry = TheRegistry();
  const auto it = registry.find(_definition->GetName());
  _definition = nullptr;
  if (it != registry.end() && it->second->GetIdentifier() == this) registry.erase(it);
}

HRESULT TEVNUVAttrId::Register(const char* iName, const char* iClassName, const TEVNUVAttrId* iParent,
                               int iVersion, TEVNUVCreateAttributeFunction iCreate, short iFlags,
                               TEVNUVAttributeDef*& oDefinition) {
  oDefinition = nullptr;
  HRESULT result = E_FAIL;
  Registry& registry = TheRegistry();
  if (iName && *iName && (!iParent || iParent->_definition)) {
    const auto it = registry.find(iName);
    if (_definition) {
      if (it != registry.end() && it->second.get() == _definition) {
        oDefinition = _definition;
        result = S_OK;
      }
    } else if (it == registry.end()) {
      auto definition = std::make_unique<TEVNUVAttributeDef>(iName, iClassName ? iClassName : "", this,
                                                             iParent, iVersion, iCreate, iFlags);
      _definition = definition.get();
      registry.emplace(iName, std::move(definition));
      oDefinition = _definition;
      result = S_OK;
    }
  }
  return result;
}

HRESULT TEVNUVAttrId::SecureInit(const char* iName, const char* iClassName, const TEVNUVAttrId* iParent,
                                 int iVersion, TEVNUVCreateAttributeFunction iCreate, short iFlags,
                                 TEVNUVAttributeDef*& oDefinition) {
  const HRESULT result = Register(iName, iClassName, iParent, iVersion, iCreate, iFlags, oDefinition);
  TEVRegistrationCall call{TEVRegistrationKind::kSecureInit, {}, {}, {}, {}};
  call.texts = {TEVRegistrationLogText(iName), TEVRegistrationLogText(iClassName)};
  call.objects = {this, iParent};
  call.numbers = {iVersion, iFlags, result};
  call.functions = {reinterpret_cast<void (*)()>(iCreate)};
  TEVRegistrationLogAdd(std::move(call));
  return result;
}

const char* TEVNUVAttrId::GetName() const {
  return _definition ? _definition->GetName() : nullptr;
}

int TEVNUVAttrId::IsAKindOf(const TEVNUVAttrId* iOther) const {
  if (!iOther) return 0;
  for (const TEVNUVAttrId* id = this; id;
       id = id->_definition ? id->_definition->GetParentIdentifier() : nullptr) {
    if (id == iOther) return 1;
  }
  return 0;
}

TEVNUVAttributeDef::TEVNUVAttributeDef(std::string iName, std::string iClassName,
                                       const TEVNUVAttrId* iIdentifier, const TEVNUVAttrId* iParent,
                                       int iVersion, TEVNUVCreateAttributeFunction iCreate, short iFlags)
    : _name(std::move(iName)),
      _className(std::move(iClassName)),
      _identifier(iIdentifier),
      _parent(iParent),
      _version(iVersion),
      _create(iCreate),
      _flags(iFlags) {}

TEVNUVAttribute* TEVNUVAttributeDef::CreateAttribute() const {
  return _create ? _create() : nullptr;
}

const TEVNUVAttributeDef* TEVNUVAttributeDef::Find(const char* iName) {
  if (!iName) return nullptr;
  const Registry& registry = TheRegistry();
  const auto it = registry.find(iName);
  return it == registry.end() ? nullptr : it->second.get();
}
