/*
 * Maps a late type and an interface to the creator that makes the extension. TEVFillDictionary
 * objects add and remove the entries, and TEVQueryLateTypeInterface looks one up and calls its
 * creator. Such a creator can use ToCreateBOA, which turns a newly allocated extension into the
 * requested interface.
 */
#include "TEVObjectModeler.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "TEVRegistrationLog.h"

namespace {

using Key = std::pair<std::string, IID>;

// Orders by late type, then by the raw bytes of the IID, which has no ordering of its own; the
// byte order serves only for lookup.
struct KeyLess {
  bool operator()(const Key& a, const Key& b) const {
    if (a.first != b.first) return a.first < b.first;
    return std::memcmp(&a.second, &b.second, sizeof(IID)) < 0;
  }
};

// The owner is the registration object that made the entry, so that no other object's destructor
// can erase it.
struct Entry {
  TEVCreateBOAFunction creator;
  const TEVFillDictionary* owner;
};

using Dictionary = std::map<Key, Entry, KeyLess>;

// Allocated once and never freed: entries are made during other libraries' static initialisation.
Dictionary& TheDictionary() {
  static auto* dictionary = new Dictionary();
  return *dictionary;
}

bool KeyOf(const TEVMetaClass* iExtensionMeta, const TEVMetaClass* iInterfaceMeta, Key& oKey) {
  if (!iExtensionMeta || !iInterfaceMeta || !iInterfaceMeta->GetIID()) return false;
  oKey = {iExtensionMeta->GetLateType(), *iInterfaceMeta->GetIID()};
  return true;
}

}  // namespace

TEVFillDictionary::TEVFillDictionary(const TEVMetaClass* iExtensionMeta, const TEVMetaClass* iInterfaceMeta,
                                     TEVCreateBOAFunction iCreator, const void* iReserved, int iFlags)
    : _extensionMeta(iExtensionMeta), _interfaceMeta(iInterfaceMeta) {
  // Logged before the arguments are checked, so refused and duplicate registrations appear in the
  // log too.
  TEVRegistrationCall call{TEVRegistrationKind::kFillDictionary, {}, {}, {}, {}};
  call.objects = {iExtensionMeta, iInterfaceMeta, iReserved};
  call.functions = {reinterpret_cast<void (*)()>(iCreator)};
  call.numbers = {iFlags};
  TEVRegistrationLogAdd(std::move(call));

  Key key;
  if (!iCreator || !KeyOf(iExtensionMeta, iInterfaceMeta, key) || key.first.empty()) return;
  // try_emplace leaves an existing entry untouched and reports false, which makes this object
  // inactive.
  _active = TheDictionary().try_emplace(key, Entry{iCreator, this}).second;
}

TEVFillDictionary::~TEVFillDictionary() {
  if (!_active) return;
  Key key;
  // The key is built again from the stored meta-classes, so both must outlive this object.
  if (!KeyOf(_extensionMeta, _interfaceMeta, key)) return;
  Dictionary& dictionary = TheDictionary();
  const auto it = dictionary.find(key);
  if (it != dictionary.end() && it->second.owner == this) dictionary.erase(it);
}

IUnknown* ToCreateBOA(TEVBaseUnknown* iImpl, TEVBaseUnknown* /*iReserved*/,
                      const TEVMetaClass* iExtensionMeta, const IID& iIID,
                      TEVCreateExtensionFunction iCreate) {
  if (!iCreate) return nullptr;
  TEVBaseUnknown* extension = iCreate();
  if (!extension) return nullptr;
  void* result = nullptr;
  // Meta-classes are compared by address, so an equal name is not enough.
  if (extension->GetClassMeta() == iExtensionMeta) {
    if (iImpl) extension->SetImpl(iImpl);
    if (FAILED(extension->QueryInterface(iIID, &result))) result = nullptr;
  }
  // On success the interface holds its own reference and keeps the extension alive; otherwise this
  // drops the reference that iCreate gave.
  extension->Release();
  return static_cast<IUnknown*>(result);
}

HRESULT TEVQueryLateTypeInterface(const char* iLateType, const IID& iIID, IUnknown*& oInterface,
                                  TEVBaseUnknown* iImpl) {
  oInterface = nullptr;
  if (!iLateType) return E_NOINTERFACE;
  const Dictionary& dictionary = TheDictionary();
  const auto it = dictionary.find({std::string(iLateType), iIID});
  if (it == dictionary.end()) return E_NOINTERFACE;
  oInterface = it->second.creator(iImpl, nullptr);
  return oInterface ? S_OK : E_FAIL;
}
