// Typed pointer lists of the modeler, positions 1 to Size(), on top of the system layer's untyped
// collection (whose out-of-range abort they keep). A list never adds or releases references on what
// it points to.
//
// Lists of modeler objects (T derived from TEVBaseUnknown: cells, geometry) may also hold objects that
// are not a T, appended with AppendObject, as the modeler may report any object among cells. Such a
// list keeps each entry as the object's TEVBaseUnknown pointer: reading an entry as a T* checks the
// object's class and gives null for an object that is not a T (so a TEVCell_var built from it is
// null), and GetObjectAt gives the object whatever its class. A typed read (and printing) looks at the
// object, so it is done only while the object lives; Locate, RemoveValue and copying entries are not.
//
// The non-const operator[] gives an entry object (TEVListPtrEntry) that reads and writes the entry as
// a T*, so no void* is ever reinterpreted as a T*. A handle is built from it as from a pointer
// (`TEVCell_var cell = list[i];`), and GoogleTest prints it as the pointer it holds (PrintTo).
#pragma once

#include <ostream>
#include <type_traits>

#include "TEVBaseUnknown.h"
#include "TEVRawCollPV.h"

template <class T>
class TEVListPtr;

// How a list of T stores its entries in the untyped collection.
template <class T>
struct TEVListPtrStorage {
  static constexpr bool kObjects = std::is_base_of_v<TEVBaseUnknown, T>;
  static void* ToRaw(T* iPointer) {
    if constexpr (kObjects) {
      return static_cast<void*>(static_cast<TEVBaseUnknown*>(iPointer));
    } else {
      return static_cast<void*>(iPointer);
    }
  }
  static T* FromRaw(void* iRaw) {
    if constexpr (kObjects) {
      return dynamic_cast<T*>(static_cast<TEVBaseUnknown*>(iRaw));
    } else {
      return static_cast<T*>(iRaw);
    }
  }
};

// A writable entry of a list: reads as a T*, assigning a T* stores it, assigning another entry copies
// that entry's object as it is.
template <class T>
class TEVListPtrEntry {
 public:
  TEVListPtrEntry(const TEVListPtrEntry&) = default;
  operator T*() const { return TEVListPtrStorage<T>::FromRaw(Raw()); }  // NOLINT: reads as the pointer
  TEVListPtrEntry& operator=(T* iPointer) {
    Raw() = TEVListPtrStorage<T>::ToRaw(iPointer);
    return *this;
  }
  TEVListPtrEntry& operator=(const TEVListPtrEntry& iOther) {
    Raw() = iOther.Raw();
    return *this;
  }
  T* operator->() const { return *this; }

  // The entry as the collection holds it (for a list of modeler objects, the object's TEVBaseUnknown
  // pointer, whatever its class).
  void* GetRaw() const { return Raw(); }

 private:
  friend class TEVListPtr<T>;
  TEVListPtrEntry(TEVRawCollPV* iList, int iPosition) : _list(iList), _position(iPosition) {}
  void*& Raw() const { return _list->TEVRawCollPV::operator[](_position); }

  TEVRawCollPV* _list;
  int _position;
};

// GoogleTest's printer of entries: "NULL", or the stored address, marked when the object is not of the
// list's class.
template <class T>
void PrintTo(const TEVListPtrEntry<T>& iEntry, std::ostream* oOut) {
  const void* raw = iEntry.GetRaw();
  if (!raw) {
    *oOut << "NULL";
    return;
  }
  *oOut << raw;
  if (!static_cast<T*>(iEntry)) *oOut << " (an object not of the list's class)";
}

template <class T>
class TEVListPtr : public TEVRawCollPV {
 public:
  using Ref = TEVListPtrEntry<T>;

  explicit TEVListPtr(int iInitialCapacity = 0) : TEVRawCollPV(iInitialCapacity) {}
  TEVListPtr(const TEVListPtr& iOther) = default;
  TEVListPtr& operator=(const TEVListPtr& iOther) = default;
  ~TEVListPtr() override = default;

  Ref operator[](int iPosition) {
    (void)TEVRawCollPV::operator[](iPosition);  // checks the position now, as a plain pointer access would
    return Ref(this, iPosition);
  }
  T* operator[](int iPosition) const { return Storage::FromRaw(TEVRawCollPV::operator[](iPosition)); }

  // The position of the new entry.
  int Append(T* iPointer) { return TEVRawCollPV::Append(Storage::ToRaw(iPointer)); }
  // Appends every entry of the other list; the new size.
  int Append(const TEVListPtr& iOther) {
    return TEVRawCollPV::Append(static_cast<const TEVRawCollPV&>(iOther));
  }
  int InsertAt(int iPosition, T* iPointer) {
    return TEVRawCollPV::InsertAt(iPosition, Storage::ToRaw(iPointer));
  }
  // The first position from iFrom on that holds the pointer, or 0.
  int Locate(T* iPointer, int iFrom = 1) const {
    return TEVRawCollPV::Locate(Storage::ToRaw(iPointer), iFrom);
  }
  int RemoveValue(T* iPointer) { return TEVRawCollPV::RemoveValue(Storage::ToRaw(iPointer)); }

  // Lists of modeler objects only: appends any object (null included), a T or not; the position of
  // the new entry.
  int AppendObject(TEVBaseUnknown* iObject) {
    static_assert(Storage::kObjects, "AppendObject is for lists of modeler objects");
    return TEVRawCollPV::Append(static_cast<void*>(iObject));
  }
  // Lists of modeler objects only: the object of the entry, whatever its class.
  TEVBaseUnknown* GetObjectAt(int iPosition) const {
    static_assert(Storage::kObjects, "GetObjectAt is for lists of modeler objects");
    return static_cast<TEVBaseUnknown*>(TEVRawCollPV::operator[](iPosition));
  }

 private:
  using Storage = TEVListPtrStorage<T>;
};
