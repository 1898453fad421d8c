#include "TEVCountedAllocator.h"

#include <new>

namespace tev_detail {

void* CountedAllocator::Allocate(std::size_t iSize) noexcept {
  if (_fault.Fire()) return nullptr;
  void* memory = ::operator new(iSize, std::nothrow);
  if (memory) _live.fetch_add(1, std::memory_order_relaxed);
  return memory;
}

void CountedAllocator::Free(void* iMemory) noexcept {
  if (!iMemory) return;
  _live.fetch_sub(1, std::memory_order_relaxed);
  ::operator delete(iMemory);
}

// Constant-initialised, so usable from other libraries' static initialisation and destruction.
namespace {
constinit CountedAllocator gBaseUnknown;
constinit CountedAllocator gNUVVirtual;
}  // namespace

CountedAllocator& BaseUnknownAllocator() {
  return gBaseUnknown;
}
CountedAllocator& NUVVirtualAllocator() {
  return gNUVVirtual;
}

}  // namespace tev_detail
