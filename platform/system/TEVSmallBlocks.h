// Blocks for small objects that live long and are freed one by one (names, the attributes that carry
// them): a block of up to kMaxBytes bytes comes from a chunk of 64 KB that serves blocks of one size
// class. A block takes what the general allocator's would (the address of its chunk before the object,
// 16-byte steps, the object aligned on 16 bytes) but no search of that allocator's bins. A chunk goes
// back to the general allocator as soon as its last block is freed, so memory that the objects no
// longer hold is not kept, and a program that frees every object it made holds no chunk.
//
// Any thread may allocate and free; the size classes are held one at a time, each for a few
// instructions. Chunks come from ::operator new (nothrow), so a replacement of it (a test's allocation
// counter) sees and may refuse every chunk; a block of a chunk with room cannot fail. Built with
// AddressSanitizer, every block is the general allocator's own, so that the sanitizer checks each
// object on its own.
#pragma once

#include <cstddef>

#include "TEVSysTypes.h"

namespace tev_detail {

class TEVSYS_API SmallBlocks {
 public:
  static constexpr std::size_t kMaxBytes = 248;

  // A block of iBytes bytes, aligned as ::operator new aligns; null when memory is short (a chunk was
  // needed and could not be had). Sizes above kMaxBytes go to ::operator new (nothrow).
  static void* Allocate(std::size_t iBytes) noexcept;
  // Gives back a block that Allocate gave for the same size; null is ignored.
  static void Free(void* iBlock, std::size_t iBytes) noexcept;

  // The chunks held now (for tests and diagnostics).
  static long Chunks() noexcept;
};

}  // namespace tev_detail
