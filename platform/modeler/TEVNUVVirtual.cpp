/*
 * Routes the storage of the modeler's own objects through one counted allocator and gives the
 * defaults that derived classes inherit.
 */
#include "TEVNUVVirtual.h"

#include "TEVCountedAllocator.h"
#include "TEVMetaClass.h"

// Being noexcept, a null result makes the new expression skip the constructor and yield null.
void* TEVNUVVirtual::operator new(std::size_t iSize) noexcept {
  return tev_detail::NUVVirtualAllocator().Allocate(iSize);
}

void TEVNUVVirtual::operator delete(void* iObject, std::size_t iSize) noexcept {
  tev_detail::NUVVirtualAllocator().Free(iObject, iSize);
}

const TEVMetaClass* TEVNUVVirtual::GetMetaClass() const {
  static const TEVMetaClass meta("TEVNUVVirtual", TEVImplementationClass, nullptr, nullptr, nullptr, 0,
                                 nullptr);
  return &meta;
}

std::size_t TEVNUVVirtual::GetDynamicMemoryBytes() const {
  return 0;
}

std::size_t TEVNUVVirtual::GetStaticMemoryBytes() const {
  return 0;
}
