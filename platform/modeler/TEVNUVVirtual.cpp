#include "TEVNUVVirtual.h"

#include <new>

#include "TEVMetaClass.h"
#include "TEVModelerCounters.h"
#include "TEVModelerTestSwitches.h"

void* TEVNUVVirtual::operator new(std::size_t iSize) noexcept {
  if (tev_test::NUVVirtualAllocationFails()) return nullptr;
  void* memory = ::operator new(iSize, std::nothrow);
  if (memory) tev_detail::NUVVirtualLive().fetch_add(1, std::memory_order_relaxed);
  return memory;
}

void TEVNUVVirtual::operator delete(void* iObject) noexcept {
  if (!iObject) return;
  tev_detail::NUVVirtualLive().fetch_sub(1, std::memory_order_relaxed);
  ::operator delete(iObject);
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
