// The modeler's base of its own (non object-modeler) objects, attributes first among them. Its operator
// new gives null when memory is short, or when a test's failure switch of this allocator fires
// (tev_test::SetNUVVirtualAllocationFails, SetNUVVirtualAllocationFailsAt), and never throws, so
// `new TEVSomeAttribute(...)` must be tested for null.
#pragma once

#include <cstddef>

#include "TEVSysTypes.h"

class TEVMetaClass;

class TEVSYS_API TEVNUVVirtual {
 public:
  static void* operator new(std::size_t iSize) noexcept;
  // Sized: attributes come from the small-block chunks (TEVSmallBlocks.h), which file blocks by size.
  static void operator delete(void* iObject, std::size_t iSize) noexcept;

  // The meta-class "TEVNUVVirtual" (an implementation class); derived classes of the modeler keep it.
  virtual const TEVMetaClass* GetMetaClass() const;
  virtual ~TEVNUVVirtual() = default;
  // Bytes the object holds outside itself, and bytes of the object itself, as far as its class
  // accounts for them: 0 unless a derived class tells.
  virtual std::size_t GetDynamicMemoryBytes() const;
  virtual std::size_t GetStaticMemoryBytes() const;

 protected:
  TEVNUVVirtual() = default;
  TEVNUVVirtual(const TEVNUVVirtual&) = default;
  TEVNUVVirtual& operator=(const TEVNUVVirtual&) = default;
};
