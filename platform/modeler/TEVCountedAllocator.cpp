#include "TEVCountedAllocator.h"

#include <new>

#include "TEVSmallBlocks.h"

namespace tev_detail {

void CountedAllocator::Free(void* iMemory) noexcept {
  if (!iMemory) return;
  _live.fetch_sub(1, std::memory_order_relaxed);
  ::operator delete(iMemory);
}

void CountedAllocator::Free(void* iMemory, std::size_t iSize) noexcept {
  if (!iMemory) return;
  _live.fetch_sub(1, std::memory_order_relaxed);
  if (_smallBlocks) {
    SmallBlocks::Free(iMemory, iSize);
  } else {
    ::operator delete(iMemory);
  }
}

// Constant-initialised, so usable from other libraries' static initialisation and destruction.
namespace {
constinit CountedAllocator gBaseUnknown;
// Attributes live long and go one by one, as the names they carry.
constinit CountedAllocator gNUVVirtual(true);
}  // namespace

CountedAllocator& BaseUnknownAllocator() {
  return gBaseUnknown;
}
CountedAllocator& NUVVirtualAllocator() {
  return gNUVVirtual;
}

}  // namespace tev_detail
