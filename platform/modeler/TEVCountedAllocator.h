// The allocator behind the operator new and delete of the modeler's two base classes, TEVBaseUnknown
// and TEVNUVVirtual (internal to the modeler library): nothrow, so a failed allocation gives null; it
// counts the objects it handed out and not yet freed, and gives null on purpose when a test's failure
// switch (TEVModelerTestSwitches.h) says so.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

#include "TEVFaultCountdown.h"
#include "TEVSmallBlocks.h"

namespace tev_detail {

class CountedAllocator {
 public:
  // With iSmallBlocks, blocks of up to SmallBlocks::kMaxBytes come from the small-block chunks
  // (TEVSmallBlocks.h), freed by the sized Free.
  constexpr explicit CountedAllocator(bool iSmallBlocks = false) : _smallBlocks(iSmallBlocks) {}
  CountedAllocator(const CountedAllocator&) = delete;
  CountedAllocator& operator=(const CountedAllocator&) = delete;

  // Null when memory is short or the failure switch fires; never throws. Inline: every attribute
  // and object-modeler object is made through it.
  void* Allocate(std::size_t iSize) noexcept {
    if (_fault.Fire()) return nullptr;
    void* memory = _smallBlocks ? SmallBlocks::Allocate(iSize) : ::operator new(iSize, std::nothrow);
    if (memory) _live.fetch_add(1, std::memory_order_relaxed);
    return memory;
  }
  // Frees what Allocate gave; null is ignored. An allocator of small blocks is given the size asked.
  void Free(void* iMemory) noexcept;
  void Free(void* iMemory, std::size_t iSize) noexcept;

  long Live() const { return _live.load(std::memory_order_relaxed); }
  FaultCountdown& Fault() { return _fault; }

 private:
  bool _smallBlocks;
  std::atomic<long> _live{0};
  FaultCountdown _fault;
};

// The allocators of TEVBaseUnknown (object-modeler objects) and TEVNUVVirtual (attributes).
CountedAllocator& BaseUnknownAllocator();
CountedAllocator& NUVVirtualAllocator();

}  // namespace tev_detail
