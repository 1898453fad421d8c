/*
 * Keeps the heap figures behind LiveObjects. In a plain build the global operator new forms go
 * through Allocate or AllocateAligned, which first take an armed failure, then allocate and let
 * Counted enter the block; the delete forms go through Free, which takes it out again. The figures
 * are process-wide atomics shared by all threads. Under a sanitizer nothing is replaced: Now()
 * asks the sanitizer and the other controls do nothing.
 */
#include "LiveObjects.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Address and thread sanitizers bring allocation functions of their own, and a figure of what is held.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TEV_TEST_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TEV_TEST_SANITIZER_ALLOCATOR 1
#endif

namespace {

// Allocates one block and looks whether Now() moved. If another tool serves operator new, the
// figure stays put and the answer is false.
bool ProbeCounting() {
  const std::size_t before = LiveObjects::Now();
  void* probe = ::operator new(64);  // a call, not a new-expression: the compiler may not leave it out
  // Read before the delete, which would bring the figure back to its start.
  const bool counted = LiveObjects::Now() != before;
  ::operator delete(probe);
  return counted;
}

}  // namespace

bool LiveObjects::Counting() {
  // Probed once, before any test can arm an allocation failure that the probe would take.
  static const bool counting = ProbeCounting();
  return counting;
}

namespace {
// Forces the probe during static initialization; without it the first call could come from a test
// with a failure already armed.
[[maybe_unused]] const bool gCountingProbedAtStart = LiveObjects::Counting();
}  // namespace

#if defined(TEV_TEST_SANITIZER_ALLOCATOR)

#include <sanitizer/allocator_interface.h>

// Bytes here, blocks in the plain build: a difference of zero means the same in both, its size
// does not.
std::size_t LiveObjects::Now() {
  return __sanitizer_get_current_allocated_bytes();
}

void LiveObjects::FailAfter(long) {}
bool LiveObjects::StopFailing() {
  return false;
}
void LiveObjects::FailAllocationAt(long /*iNth*/) {}
bool LiveObjects::CanFailAllocations() {
  return false;
}
bool LiveObjects::FailureArmed() {
  return false;
}
bool LiveObjects::MeasuresBytes() {
  return false;
}
std::size_t LiveObjects::LiveBytes() {
  return 0;
}
std::size_t LiveObjects::PeakBytes() {
  return 0;
}
void LiveObjects::ResetPeak() {}
void LiveObjects::SetCeiling(std::size_t) {}

#else

namespace {
// Constant-initialized, so they are ready for allocations made by static initializers that run
// before this file's own.
std::atomic<std::size_t> gLiveBlocks{0};
std::atomic<long> gFailCountdown{-1};  // allocations to let through before one fails; -1: none fails
std::atomic<bool> gFailed{false};      // the one armed by FailAfter did
std::atomic<std::size_t> gLiveBytes{0};
std::atomic<std::size_t> gPeakBytes{0};
std::atomic<std::size_t> gCeiling{0};  // 0: no ceiling

// Lets an allocation through or throws in its place. After FailAfter(2) the countdown goes 2, 1, 0
// over two allocations; the third finds 0, leaves -1 and throws, so the failure comes once and the
// switch is off again.
void FailIfDue() {
  long left = gFailCountdown.load(std::memory_order_relaxed);
  while (left >= 0) {
    // A lost exchange reloads left and the loop tests it again, so among racing threads exactly
    // one takes the 0.
    if (gFailCountdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
      if (left != 0) return;
      gFailed.store(true, std::memory_order_relaxed);
      throw std::bad_alloc();
    }
  }
}

// Counts a block just allocated, or frees it and gives null when it would take the live bytes beyond
// the ceiling.
void* Counted(void* p) {
  if (!p) return nullptr;
  // The usable size, not the requested one, because Free has only the pointer and must subtract
  // the same amount.
  const std::size_t usable = malloc_usable_size(p);
  // Added before the ceiling is tested, so that threads allocating at once see each other's bytes;
  // a refused block is taken off again and never reaches the peak.
  const std::size_t live = gLiveBytes.fetch_add(usable, std::memory_order_relaxed) + usable;
  const std::size_t ceiling = gCeiling.load(std::memory_order_relaxed);
  if (ceiling != 0 && live > ceiling) {
    gLiveBytes.fetch_sub(usable, std::memory_order_relaxed);
    std::free(p);
    return nullptr;
  }
  std::size_t peak = gPeakBytes.load(std::memory_order_relaxed);
  while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void* Allocate(std::size_t iSize) {
  FailIfDue();
  // malloc(0) may return null, which would be taken for exhausted memory, so an empty request asks
  // for one byte.
  void* p = Counted(std::malloc(iSize == 0 ? 1 : iSize));
  if (!p) throw std::bad_alloc();
  return p;
}

void* AllocateAligned(std::size_t iSize, std::align_val_t iAlign) {
  FailIfDue();
  const auto align = static_cast<std::size_t>(iAlign);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t size = (iSize + align - 1) / align * align;
  // A request of 20 bytes aligned to 16 becomes 35 / 16 * 16 = 32. An empty one takes one whole
  // alignment.
  void* p = Counted(std::aligned_alloc(align, size == 0 ? align : size));
  if (!p) throw std::bad_alloc();
  return p;
}

// Serves plain and aligned blocks alike, since std::free accepts both. The size has to be read
// before the block is freed.
void Free(void* p) noexcept {
  if (!p) return;
  gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  gLiveBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

std::size_t LiveObjects::Now() {
  return gLiveBlocks.load(std::memory_order_relaxed);
}

void LiveObjects::FailAfter(long iSucceeding) {
  // Cleared first, so that StopFailing() reports on this arming and not on an earlier one.
  gFailed.store(false, std::memory_order_relaxed);
  gFailCountdown.store(iSucceeding, std::memory_order_relaxed);
}

bool LiveObjects::StopFailing() {
  gFailCountdown.store(-1, std::memory_order_relaxed);
  // Reading also clears the flag: a second call in a row gives false.
  return gFailed.exchange(false, std::memory_order_relaxed);
}

void LiveObjects::FailAllocationAt(long iNth) {
  if (iNth > 0) {
    // Shifts from counting at 1 to counting those let through: the 1st allocation fails after 0
    // successes.
    FailAfter(iNth - 1);
  } else {
    (void)StopFailing();
  }
}

bool LiveObjects::CanFailAllocations() {
  return Counting();  // false when another tool owns the allocation functions
}

bool LiveObjects::FailureArmed() {
  return gFailCountdown.load(std::memory_order_relaxed) >= 0;
}

bool LiveObjects::MeasuresBytes() {
  return Counting();
}

std::size_t LiveObjects::LiveBytes() {
  return gLiveBytes.load(std::memory_order_relaxed);
}

std::size_t LiveObjects::PeakBytes() {
  return gPeakBytes.load(std::memory_order_relaxed);
}

void LiveObjects::ResetPeak() {
  // Starts again from what is held now, not from 0, since those bytes are part of any later peak.
  gPeakBytes.store(LiveBytes(), std::memory_order_relaxed);
}

void LiveObjects::SetCeiling(std::size_t iBytes) {
  gCeiling.store(iBytes, std::memory_order_relaxed);
}

void* operator new(std::size_t n) {
  return Allocate(n);
}
void* operator new[](std::size_t n) {
  return Allocate(n);
}
// The catch turns an armed failure as well as real exhaustion into null; an exception leaving a
// noexcept function would end the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t n, std::align_val_t a) {
  return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept {
  Free(p);
}
void operator delete[](void* p) noexcept {
  Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  Free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  Free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  Free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  Free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  Free(p);
}

#endif
