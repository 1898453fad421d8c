// For tests that need gigabytes: how much memory the machine can still give, and a long run of zero
// bytes to copy from that costs no memory until it is written (pages of an anonymous mapping).
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

// MemAvailable of /proc/meminfo in bytes, 0 when it cannot be read.
inline std::size_t AvailableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::size_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") return kilobytes * 1024;
  }
  return 0;
}

class ZeroBytes {
 public:
  explicit ZeroBytes(std::size_t iSize)
      : _size(iSize),
        _bytes(::mmap(nullptr, iSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
  ZeroBytes(const ZeroBytes&) = delete;
  ZeroBytes& operator=(const ZeroBytes&) = delete;
  ~ZeroBytes() {
    if (_bytes != MAP_FAILED) ::munmap(_bytes, _size);
  }
  bool Mapped() const { return _bytes != MAP_FAILED; }
  // The first iCount bytes (at most the size).
  std::string_view View(std::size_t iCount) const { return {static_cast<const char*>(_bytes), iCount}; }

 private:
  std::size_t _size;
  void* _bytes;
};
