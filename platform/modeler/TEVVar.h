// Smart handles on object-modeler objects. A handle holds one reference on its object (AddRef when it
// takes the object, Release when it lets it go) or is null. Built from any object pointer, a handle
// of class T is null when the object is not a T: a TEVCell_var made from a geometry that is not a cell
// is null. operator! tells a null handle; GetPointer gives the object (null for a null handle) without
// adding a reference; operator-> on a null handle raises the modeler's error.
//
// A handle is built from, or assigned, a list entry as from the pointer it reads as
// (`TEVCell_var cell = list[i];`, TEVListPtr.h).
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "TEVBaseUnknown.h"
#include "TEVMetaClass.h"

template <class T>
class TEVListPtrEntry;

// The modeler's error for the use of a null handle; the message names the handle's object class.
class TEVSYS_API TEVNullVarError : public std::logic_error {
 public:
  explicit TEVNullVarError(const std::string& iHandleClass)
      : std::logic_error("null handle of " + iHandleClass + " used") {}
};

namespace tev_detail {
[[noreturn]] TEVSYS_API void ThrowNullVar(const char* iHandleClass);
}

namespace tev_detail {
// The object as a T, or null: through the class's own kind test when it has one (a class that no other
// class derives from, which records its kind in TEVBaseUnknown), through dynamic_cast otherwise.
template <class T>
T* HandleCast(TEVBaseUnknown* iObject) {
  if constexpr (requires { T::CastFromKind(iObject); }) {
    return T::CastFromKind(iObject);
  } else {
    return dynamic_cast<T*>(iObject);
  }
}
}  // namespace tev_detail

template <class T>
class TEVVar {
 public:
  TEVVar() = default;
  // Takes a reference on the object when it is a T; otherwise the handle is null.
  TEVVar(TEVBaseUnknown* iObject)
      : _object(tev_detail::HandleCast<T>(iObject)) {  // NOLINT: implicit on purpose
    if (_object) _object->AddRef();
  }
  TEVVar(const TEVVar& iOther) : _object(iOther._object) {
    if (_object) _object->AddRef();
  }
  TEVVar(TEVVar&& iOther) noexcept : _object(iOther._object) { iOther._object = nullptr; }
  template <class U>
  TEVVar(const TEVVar<U>& iOther) : TEVVar(static_cast<TEVBaseUnknown*>(iOther.GetPointer())) {}  // NOLINT
  // From the entry of a list of modeler objects: as from the pointer the entry reads as.
  template <class U>
  requires std::is_base_of_v<TEVBaseUnknown, U> TEVVar(
      const TEVListPtrEntry<U>& iEntry)  // NOLINT: implicit on purpose
      : TEVVar(static_cast<TEVBaseUnknown*>(static_cast<U*>(iEntry))) {}
  ~TEVVar() {
    if (_object) _object->Release();
  }

  TEVVar& operator=(const TEVVar& iOther) {
    Reset(iOther._object);
    return *this;
  }
  TEVVar& operator=(TEVVar&& iOther) noexcept {
    if (this != &iOther) {
      T* old = _object;
      _object = iOther._object;
      iOther._object = nullptr;
      if (old) old->Release();
    }
    return *this;
  }
  TEVVar& operator=(TEVBaseUnknown* iObject) {
    Reset(tev_detail::HandleCast<T>(iObject));
    return *this;
  }
  template <class U>
  requires std::is_base_of_v<TEVBaseUnknown, U> TEVVar& operator=(const TEVListPtrEntry<U>& iEntry) {
    return *this = static_cast<TEVBaseUnknown*>(static_cast<U*>(iEntry));
  }

  // A handle that takes over the caller's reference on iObject instead of adding one.
  static TEVVar Adopt(T* iObject) {
    TEVVar handle;
    handle._object = iObject;
    return handle;
  }

  // Hands the handle's reference to the caller and leaves the handle null.
  T* Detach() {
    T* object = _object;
    _object = nullptr;
    return object;
  }

  bool operator!() const { return _object == nullptr; }
  explicit operator bool() const { return _object != nullptr; }
  T* GetPointer() const { return _object; }
  T* operator->() const {
    if (!_object) ThrowErrorNullVar();
    return _object;
  }
  T& operator*() const {
    if (!_object) ThrowErrorNullVar();
    return *_object;
  }
  bool operator==(const TEVVar& iOther) const { return _object == iOther._object; }

  // Raises TEVNullVarError; does not return.
  [[noreturn]] void ThrowErrorNullVar() const { tev_detail::ThrowNullVar(T::MetaObject()->GetClassName()); }

 private:
  void Reset(T* iObject) {
    if (iObject) iObject->AddRef();
    T* old = _object;
    _object = iObject;
    if (old) old->Release();
  }

  T* _object = nullptr;
};

// Declares the handle class Name of objects of class T: a TEVVar<T> under its own name, so that it can
// be forward-declared and converts from any handle.
#define TEV_DECLARE_VAR(Name, T)                                        \
  class Name : public TEVVar<T> {                                       \
   public:                                                              \
    using TEVVar<T>::TEVVar;                                            \
    using TEVVar<T>::operator=;                                         \
    Name() = default;                                                   \
    Name(const TEVVar<T>& iOther) : TEVVar<T>(iOther) {} /* NOLINT */   \
    Name(TEVVar<T>&& iOther) noexcept : TEVVar<T>(std::move(iOther)) {} \
  }

TEV_DECLARE_VAR(TEVBaseUnknown_var, TEVBaseUnknown);
