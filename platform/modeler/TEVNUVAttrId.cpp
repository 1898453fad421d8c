/*
 * Keeps the process-wide table from attribute names to definitions, and ties each definition to
 * the identifier that registered it. The table owns the definition and the identifier holds an
 * atomic pointer to it, so GetDefinition, GetName and IsAKindOf work without the lock, while Find
 * goes through the table under a shared lock. Register and Unregister change both sides under the
 * exclusive lock and must keep them in agreement. A parent has to be registered before the
 * identifiers derived from it.
 */
#include "TEVNUVAttrId.h"

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>

#include "TEVNUVAttribute.h"
#include "TEVRegistrationLog.h"

namespace {

// Names are looked up by their full bytes, without building a string for the lookup.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view iName) const { return std::hash<std::string_view>()(iName); }
};

// Loads in other threads look definitions up while an identifier registers or unregisters: lookups
// share the lock, changes take it alone.
struct Registry {
  std::shared_mutex lock;
  std::unordered_map<std::string, std::unique_ptr<TEVNUVAttributeDef>, NameHash, std::equal_to<>> byName;
};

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
  // Identifiers built with the BaseIdentifier constructor log neither their construction nor their
  // destruction, but still unregister.
  if (_logged) TEVRegistrationLogAdd({TEVRegistrationKind::kAttrIdDestroy, {}, {}, {this}, {}});
  Unregister();
}

void TEVNUVAttrId::Unregister() {
  // An identifier that was never registered leaves here without taking the lock; the pointer is
  // read again once the lock is held.
  if (!_definition.load(std::memory_order_acquire)) return;
  Registry& registry = TheRegistry();
  const std::unique_lock<std::shared_mutex> guard(registry.lock);
  TEVNUVAttributeDef* definition = _definition.load(std::memory_order_relaxed);
  if (!definition) return;
  // The lookup uses the name stored in the definition, so it has to come before the erase, which
  // frees that definition. The pointer is cleared in between, so that GetDefinition does not hand
  // out a freed object.
  const auto it = registry.byName.find(std::string_view(definition->GetName()));
  _definition.store(nullptr, std::memory_order_release);
  if (it != registry.byName.end() && it->second->GetIdentifier() == this) registry.byName.erase(it);
}

HRESULT TEVNUVAttrId::Register(const char* iName, const char* iClassName, const TEVNUVAttrId* iParent,
                               int iVersion, TEVNUVCreateAttributeFunction iCreate, short iFlags,
                               TEVNUVAttributeDef*& oDefinition) {
  oDefinition = nullptr;
  HRESULT result = E_FAIL;
  Registry& registry = TheRegistry();
  const std::unique_lock<std::shared_mutex> guard(registry.lock);
  // The parent check only loads the parent's atomic pointer, so it does not take the registry lock
  // a second time, which would deadlock.
  if (iName && *iName && (!iParent || iParent->GetDefinition())) {
    const auto it = registry.byName.find(std::string_view(iName));
    TEVNUVAttributeDef* const current = _definition.load(std::memory_order_relaxed);
    if (current) {
      // A repeated call succeeds only if the name leads to this identifier's own definition. The
      // other arguments are not compared: a second call with version 2 still returns the
      // definition made with version 1.
      if (it != registry.byName.end() && it->second.get() == current) {
        oDefinition = current;
        result = S_OK;
      }
    } else if (it == registry.byName.end()) {
      auto definition = std::make_unique<TEVNUVAttributeDef>(iName, iClassName ? iClassName : "", this,
                                                             iParent, iVersion, iCreate, iFlags);
      // The raw pointer is taken before the move empties the unique_ptr.
      TEVNUVAttributeDef* const made = definition.get();
      registry.byName.emplace(iName, std::move(definition));
      // Published last: if building or inserting the definition throws, the identifier stays
      // unregistered. The release store pairs with the acquire load in GetDefinition, so a thread
      // that sees the pointer sees a complete definition.
      _definition.store(made, std::memory_order_release);
      oDefinition = made;
      result = S_OK;
    }
  }
  return result;
}

HRESULT TEVNUVAttrId::SecureInit(const char* iName, const char* iClassName, const TEVNUVAttrId* iParent,
                                 int iVersion, TEVNUVCreateAttributeFunction iCreate, short iFlags,
                                 TEVNUVAttributeDef*& oDefinition) {
  // Register drops the registry lock on return, so the log entry is made outside it, for failed
  // registrations too, with the result among its numbers.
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
  const TEVNUVAttributeDef* definition = GetDefinition();
  return definition ? definition->GetName() : nullptr;
}

int TEVNUVAttrId::IsAKindOf(const TEVNUVAttrId* iOther) const {
  if (!iOther) return 0;
  for (const TEVNUVAttrId* id = this; id;) {
    // Comparing before looking at the definition makes even an unregistered identifier a kind of
    // itself. If C has parent B and B has parent A, C asked about A matches on the third pass,
    // while A asked about C runs out of parents and gives 0.
    if (id == iOther) return 1;
    const TEVNUVAttributeDef* definition = id->GetDefinition();
    id = definition ? definition->GetParentIdentifier() : nullptr;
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
  return iName ? Find(std::string_view(iName)) : nullptr;
}

const TEVNUVAttributeDef* TEVNUVAttributeDef::Find(std::string_view iName) {
  Registry& registry = TheRegistry();
  const std::shared_lock<std::shared_mutex> guard(registry.lock);
  // The whole view is compared: a 5-byte name "ab\0cd" does not find "ab".
  const auto it = registry.byName.find(iName);
  return it == registry.byName.end() ? nullptr : it->second.get();
}
