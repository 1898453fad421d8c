// The string hash of the system layer: the low 32 bits of XXH3 (64-bit), a fast hash whose output is
// fixed across versions and machines. Keys live only in memory (hash tables of one process), never in saved
// data.
#pragma once

#include <cstdint>
#include <string_view>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tev_detail {

inline std::uint32_t StringHash32(std::string_view iBytes) {
  return static_cast<std::uint32_t>(XXH3_64bits(iBytes.data(), iBytes.size()));
}

}  // namespace tev_detail
