// Typed pointer lists of the modeler, positions 1 to Size(), on top of the system layer's untyped
// collection (whose out-of-range abort they keep). A list never adds or releases references on what
// it points to. The non-const operator[] gives a small reference object that reads and writes the
// entry as a T*, so no void* is ever reinterpreted as a T*.
#pragma once

#include "TEVRawCollPV.h"

template <class T>
class TEVListPtr : public TEVRawCollPV {
 public:
  // A writable entry of the list.
  class Ref {
   public:
    operator T*() const { return static_cast<T*>(_list->TEVRawCollPV::operator[](_position)); }  // NOLINT
    Ref& operator=(T* iPointer) {
      _list->TEVRawCollPV::operator[](_position) = iPointer;
      return *this;
    }
    Ref& operator=(const Ref& iOther) { return *this = static_cast<T*>(iOther); }
    T* operator->() const { return static_cast<T*>(*this); }

   private:
    friend class TEVListPtr;
    Ref(TEVListPtr* iList, int iPosition) : _list(iList), _position(iPosition) {}
    TEVListPtr* _list;
    int _position;
  };

  explicit TEVListPtr(int iInitialCapacity = 0) : TEVRawCollPV(iInitialCapacity) {}
  TEVListPtr(const TEVListPtr& iOther) = default;
  TEVListPtr& operator=(const TEVListPtr& iOther) = default;
  ~TEVListPtr() override = default;

  Ref operator[](int iPosition) {
    (void)TEVRawCollPV::operator[](iPosition);  // checks the position now, as a plain pointer access would
    return Ref(this, iPosition);
  }
  T* operator[](int iPosition) const { return static_cast<T*>(TEVRawCollPV::operator[](iPosition)); }

  // The position of the new entry.
  int Append(T* iPointer) { return TEVRawCollPV::Append(static_cast<void*>(iPointer)); }
  // Appends every entry of the other list; the new size.
  int Append(const TEVListPtr& iOther) {
    return TEVRawCollPV::Append(static_cast<const TEVRawCollPV&>(iOther));
  }
  int InsertAt(int iPosition, T* iPointer) {
    return TEVRawCollPV::InsertAt(iPosition, static_cast<void*>(iPointer));
  }
  // The first position from iFrom on that holds the pointer, or 0.
  int Locate(T* iPointer, int iFrom = 1) const {
    return TEVRawCollPV::Locate(static_cast<void*>(iPointer), iFrom);
  }
  int RemoveValue(T* iPointer) { return TEVRawCollPV::RemoveValue(static_cast<void*>(iPointer)); }
};
