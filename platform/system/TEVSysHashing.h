// The fixed string hash of the system layer (32-bit FNV-1a).
#pragma once

#include <cstdint>
#include <string_view>

namespace tev_detail {

inline std::uint32_t Fnv1a32(std::string_view iBytes) {
  std::uint32_t hash = 2166136261u;
  for (const char c : iBytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace tev_detail
