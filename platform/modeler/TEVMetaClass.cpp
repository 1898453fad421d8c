/*
 * Describes classes at run time and keeps one description per class name for those declared
 * through fct_RetrieveMetaObject. Kind checks climb the base pointers from a meta-class to its
 * root. The registry is shared by all callers and filled on demand, while a separate atomic
 * counter and the registration log record each call, including those that find an existing entry
 * or give null.
 */
#include "TEVMetaClass.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "TEVRegistrationLog.h"

namespace {

std::atomic<int>& RetrieveCalls() {
  static std::atomic<int> calls{0};
  return calls;
}

// Meta-classes declared by modules, by class name. Allocated once and never freed: modules call in
// during their static initialisation and may look meta-classes up while the process shuts down.
std::unordered_map<std::string, std::unique_ptr<TEVMetaClass>>& Registry() {
  static auto* registry = new std::unordered_map<std::string, std::unique_ptr<TEVMetaClass>>();
  return *registry;
}

}  // namespace

// Texts and IID are copied, but the base is kept as a bare pointer, so it must outlive this
// object. Null texts become empty ones.
TEVMetaClass::TEVMetaClass(const char* iClassName, ENUMTypeOfClass iKind, const TEVMetaClass* iBase,
                           const char* iLateType, const char* iComponent, long iFlags, const IID* iIID)
    : _className(iClassName ? iClassName : ""),
      _kind(iKind),
      _base(iBase),
      _lateType(iLateType ? iLateType : ""),
      _component(iComponent ? iComponent : ""),
      _flags(iFlags),
      _hasIID(iIID != nullptr),
      _iid(iIID ? *iIID : IID{}) {}

int TEVMetaClass::IsAKindOf(const char* iClassName) const {
  if (!iClassName) return 0;
  for (const TEVMetaClass* meta = this; meta; meta = meta->_base) {
    // Compares the characters, so a different meta-class with the same name also matches; the
    // overload below goes by address.
    if (meta->_className == iClassName) return 1;
  }
  return 0;
}

int TEVMetaClass::IsAKindOf(const TEVMetaClass* iOther) const {
  if (!iOther) return 0;
  for (const TEVMetaClass* meta = this; meta; meta = meta->_base) {
    if (meta == iOther) return 1;
  }
  return 0;
}

TEVMetaClass* fct_RetrieveMetaObject(const char* iClassName, ENUMTypeOfClass iKind,
                                     const TEVMetaClass* iInterfaceMeta, const char* iLateType,
                                     const char* iComponent, long iFlags) {
  RetrieveCalls().fetch_add(1, std::memory_order_relaxed);
  TEVMetaClass* result = nullptr;
  if (iClassName && *iClassName) {
    // The lookup creates an empty slot for a new name, and only an empty slot is filled, so
    // pointers given out earlier stay valid. The null IID means GetIID gives null for these
    // entries, even of interface kind.
    auto& slot = Registry()[iClassName];
    if (!slot)
      slot = std::make_unique<TEVMetaClass>(iClassName, iKind, iInterfaceMeta, iLateType, iComponent, iFlags,
                                            nullptr);
    result = slot.get();
  }
  // Logged after the lookup so that the entry can include the result, null for a missing name.
  TEVRegistrationCall call{TEVRegistrationKind::kRetrieveMetaObject, {}, {}, {}, {}};
  call.texts = {TEVRegistrationLogText(iClassName), TEVRegistrationLogText(iLateType),
                TEVRegistrationLogText(iComponent)};
  call.numbers = {static_cast<long>(iKind), iFlags};
  call.objects = {iInterfaceMeta, result};
  TEVRegistrationLogAdd(std::move(call));
  return result;
}

namespace tev_test {
int RetrieveMetaObjectCalls() {
  return RetrieveCalls().load(std::memory_order_relaxed);
}
void ResetRetrieveMetaObjectCalls() {
  RetrieveCalls().store(0, std::memory_order_relaxed);
}
}  // namespace tev_test
