// Holds one counted reference on an object with AddRef/Release (a name, a name manager, an operation
// identifier) and gives it back on every path, exceptions included. Header-only, for callers and for
// the library itself.
#pragma once

#include <utility>

template <class T>
class TEVGNRefPtr {
 public:
  TEVGNRefPtr() = default;
  // Takes over a reference the caller already owns (what a Create function or new handed out).
  explicit TEVGNRefPtr(T* iAdopted) : _p(iAdopted) {}
  TEVGNRefPtr(const TEVGNRefPtr&) = delete;
  TEVGNRefPtr& operator=(const TEVGNRefPtr&) = delete;
  TEVGNRefPtr(TEVGNRefPtr&& iOther) noexcept : _p(std::exchange(iOther._p, nullptr)) {}
  TEVGNRefPtr& operator=(TEVGNRefPtr&& iOther) noexcept {
    if (this != &iOther) Reset(std::exchange(iOther._p, nullptr));
    return *this;
  }
  ~TEVGNRefPtr() { Reset(); }

  // Adds a reference of its own to an object it does not own yet (one lent by a Get function).
  static TEVGNRefPtr Share(T* iObject) {
    if (iObject) iObject->AddRef();
    return TEVGNRefPtr(iObject);
  }

  T* Get() const { return _p; }
  T* operator->() const { return _p; }
  T& operator*() const { return *_p; }
  explicit operator bool() const { return _p != nullptr; }

  // For an out-argument of type T*&: releases what it holds and lends its slot, which then adopts the
  // reference the function hands back.
  T*& Out() {
    Reset();
    return _p;
  }
  // Hands the reference to the caller.
  [[nodiscard]] T* Detach() { return std::exchange(_p, nullptr); }
  void Reset(T* iAdopted = nullptr) {
    T* old = std::exchange(_p, iAdopted);
    if (old) old->Release();
  }

 private:
  T* _p = nullptr;
};
