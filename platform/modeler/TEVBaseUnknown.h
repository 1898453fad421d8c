// The object modeler's interface base. Every object-modeler object (bodies, cells, geometry,
// extensions) is a TEVBaseUnknown: reference counted (the count starts at 1 for its creator; Release
// destroys the object at 0), allocated by its own operator new, which gives null when memory is short
// and never throws, so `new TEVSomething` must be tested for null.
//
// Interfaces. An interface is named by an IID that its meta-class records. QueryInterface answers
// IID_IUnknown, IID_TEVBaseUnknown and the IID of every meta-class on the chain of GetClassMeta();
// what it hands out is the object as an IUnknown pointer carrying one new reference. Interfaces of
// this modeler derive singly from TEVBaseUnknown, so the caller gets its interface back with a
// dynamic_cast (or a static_cast through TEVBaseUnknown*) of that pointer.
//
// Implementation. An extension is built on behalf of another object, its implementation (SetImpl,
// done by ToCreateBOA); a plain object is its own implementation. IsEqual compares implementations, so
// an extension and the object it extends are equal.
//
// The virtual operations are declared in the order that extensions of the library rely on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "TEVSysTypes.h"

class TEVMetaClass;

// An interface identifier (a 128-bit value in the usual four-field layout).
struct IID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
TEVSYS_API bool operator==(const IID& iFirst, const IID& iSecond);

inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

extern TEVSYS_API const IID IID_IUnknown;
extern TEVSYS_API const IID IID_TEVBaseUnknown;

class TEVSYS_API IUnknown {
 public:
  [[nodiscard]] virtual HRESULT QueryInterface(const IID& iIID, void** oInterface) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  IUnknown() = default;
  IUnknown(const IUnknown&) = default;
  IUnknown& operator=(const IUnknown&) = default;
  ~IUnknown() = default;  // objects are destroyed through Release
};

class TEVSYS_API TEVBaseUnknown : public IUnknown {
 public:
  // Null when memory is short, or when a test's failure switch of this allocator fires
  // (tev_test::SetBaseUnknownAllocationFails, SetBaseUnknownAllocationFailsAt).
  static void* operator new(std::size_t iSize) noexcept;
  static void operator delete(void* iObject) noexcept;

  // The meta-class of TEVBaseUnknown itself: an interface, with IID_TEVBaseUnknown.
  static const TEVMetaClass* MetaObject();

  // On success *oInterface holds an IUnknown* with one reference for the caller; otherwise null and
  // E_NOINTERFACE (E_POINTER for a null out-pointer).
  [[nodiscard]] HRESULT QueryInterface(const IID& iIID, void** oInterface) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // Late binding is not offered by this modeler: no type information, no dispatch.
  [[nodiscard]] virtual HRESULT GetTypeInfoCount(unsigned int* oCount);
  [[nodiscard]] virtual HRESULT GetTypeInfo(unsigned int iIndex, unsigned long iLocale, void** oTypeInfo);
  [[nodiscard]] virtual HRESULT GetIDsOfNames(const IID& iIID, char** iNames, unsigned int iCount,
                                              unsigned long iLocale, long* oIds);
  [[nodiscard]] virtual HRESULT Invoke(long iId, const IID& iIID, unsigned long iLocale,
                                       unsigned short iFlags, void* ioParameters, void* oResult,
                                       void* oException, unsigned int* oArgError);

  // As QueryInterface, the interface named by the class name of a meta-class on the chain (or
  // "IUnknown").
  [[nodiscard]] virtual HRESULT QueryInterface(const char* iInterfaceName, void** oInterface);

  virtual ~TEVBaseUnknown();

  // The object's meta-class; the class name it records; whether that meta-class or one of its bases
  // has the given class name (1) or not (0).
  virtual const TEVMetaClass* GetClassMeta() const;
  virtual const char* GetClassTypeName() const;
  virtual int IsKindOfClass(const char* iClassName) const;

  // The implementation (see above). The object keeps a reference on an implementation other than
  // itself; SetImpl(nullptr) leaves the object null.
  virtual TEVBaseUnknown* GetImpl() const;
  virtual void SetImpl(TEVBaseUnknown* iImpl);
  // 1 when the object has no implementation.
  virtual int IsNull() const;
  // 1 when both objects have the same implementation; 0 for a null other.
  virtual int IsEqual(const TEVBaseUnknown* iOther) const;
  // Moves the component from one state to another: S_OK when it was in iFromState (it is then in
  // iToState), E_FAIL and no change otherwise. A new object is in state 0.
  [[nodiscard]] virtual HRESULT ChangeComponentState(int iFromState, int iToState);

  int GetComponentState() const { return _state; }
  // What a handle reads instead of a dynamic_cast for the classes that handles are most often made for
  // (TEVVar.h): set once by the constructor of such a class, which no other class derives from.
  enum class ObjectKind : std::uint8_t { kOther, kCell };
  ObjectKind GetObjectKind() const { return _kind; }
  // The current count, for tests and diagnostics.
  ULONG GetRefCount() const { return _refCount; }

 protected:
  TEVBaseUnknown() = default;
  TEVBaseUnknown(const TEVBaseUnknown&) = delete;
  TEVBaseUnknown& operator=(const TEVBaseUnknown&) = delete;
  void SetObjectKind(ObjectKind iKind) { _kind = iKind; }

 private:
  ULONG _refCount = 1;
  int _state = 0;
  TEVBaseUnknown* _impl = this;
  ObjectKind _kind = ObjectKind::kOther;
};
