/*
 * Replaces the global operator new and delete with versions over malloc that count live bytes,
 * track their peak and enforce an optional ceiling. All forms end in Allocate and Free, which
 * share three atomic counters.
 */
#include "CountingAllocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};
std::atomic<std::size_t> gCeiling{0};

void* Allocate(std::size_t iSize) noexcept {
  // A zero-byte request must still give a non-null pointer, so it takes one byte.
  void* memory = std::malloc(iSize == 0 ? 1 : iSize);
  if (!memory) return nullptr;
  const std::size_t usable = malloc_usable_size(memory);
  // Counted before the ceiling is checked, so that threads allocating at once see each other's
  // bytes and cannot pass it together.
  const std::size_t live = gLive.fetch_add(usable, std::memory_order_relaxed) + usable;
  const std::size_t ceiling = gCeiling.load(std::memory_order_relaxed);
  if (ceiling != 0 && live > ceiling) {
    gLive.fetch_sub(usable, std::memory_order_relaxed);
    std::free(memory);
    return nullptr;
  }
  std::size_t peak = gPeak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak; the loop ends once this value is stored or another thread has
  // recorded one at least as high.
  while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return memory;
}

void Free(void* iMemory) noexcept {
  if (!iMemory) return;
  // Subtracts the same usable size that Allocate added.
  gLive.fetch_sub(malloc_usable_size(iMemory), std::memory_order_relaxed);
  std::free(iMemory);
}

void* AllocateOrThrow(std::size_t iSize) {
  void* memory = Allocate(iSize);
  if (!memory) throw std::bad_alloc();
  return memory;
}

}  // namespace

namespace tev_test_memory {

std::size_t Live() {
  return gLive.load(std::memory_order_relaxed);
}
std::size_t Peak() {
  return gPeak.load(std::memory_order_relaxed);
}
void ResetPeak() {
  // Restarts from the bytes now live, not from zero.
  gPeak.store(Live(), std::memory_order_relaxed);
}
void SetCeiling(std::size_t iBytes) {
  gCeiling.store(iBytes, std::memory_order_relaxed);
}

}  // namespace tev_test_memory

void* operator new(std::size_t iSize) {
  return AllocateOrThrow(iSize);
}
void* operator new[](std::size_t iSize) {
  return AllocateOrThrow(iSize);
}
void* operator new(std::size_t iSize, const std::nothrow_t&) noexcept {
  return Allocate(iSize);
}
void* operator new[](std::size_t iSize, const std::nothrow_t&) noexcept {
  return Allocate(iSize);
}
void operator delete(void* iMemory) noexcept {
  Free(iMemory);
}
void operator delete[](void* iMemory) noexcept {
  Free(iMemory);
}
void operator delete(void* iMemory, std::size_t) noexcept {
  Free(iMemory);
}
void operator delete[](void* iMemory, std::size_t) noexcept {
  Free(iMemory);
}
void operator delete(void* iMemory, const std::nothrow_t&) noexcept {
  Free(iMemory);
}
void operator delete[](void* iMemory, const std::nothrow_t&) noexcept {
  Free(iMemory);
}
