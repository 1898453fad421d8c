// Holds one counted reference on an object with AddRef/Release and gives it back on every path,
// exceptions included.
#pragma once

#include <utility>

template <class T>
class TEVGNRefPtr {
 public:
  TEVGNRefPtr() = default;
  // Takes over a reference the caller already owns.
  explicit TEVGNRefPtr(T* iAdopted) : _p(iAdopted) {}
  TEVGNRefPtr(const TEVGNRefPtr&) = delete;
  TEVGNRefPtr& operator=(const TEVGNRefPtr&) = delete;
  TEVGNRefPtr(TEVGNRefPtr&& iOther) noexcept : _p(std::exchange(iOther._p, nullptr)) {}
  TEVGNRefPtr& operator=(TEVGNRefPtr&& iOther) noexcept {
    if (this != &iOther) Reset(std::exchange(iOther._p, nullptr));
    return *this;
  }
  ~TEVGNRefPtr() { Reset(); }

  // Adds a reference of its own to an object it does not own yet.
  static TEVGNRefPtr Share(T* iObject) {
    if (iObject) iObject->AddRef();
    return TEVGNRefPtr(iObject);
  }

  T* Get() const { return _p; }
  T* operator->() const { return _p; }
  T& operator*() const { return *_p; }
  explicit operator bool() const { return _p != nullptr; }

  // For out-arguments: releases what it holds and lends its slot (typed as U*& when a function hands
  // back a base-class pointer).
  T*& Out() {
    Reset();
    return _p;
  }
  // Hands the reference to the caller.
  T* Detach() { return std::exchange(_p, nullptr); }
  void Reset(T* iAdopted = nullptr) {
    T* old = std::exchange(_p, iAdopted);
    if (old) old->Release();
  }

 private:
  T* _p = nullptr;
};
