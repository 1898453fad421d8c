// The system layer's value string. It keeps UTF-8 bytes exactly as given; lengths in characters
// count code points, order is unsigned byte order and the hash key is the same in every run (the name
// manager's table keys on it; no key is saved).
//
// Texts of up to 39 bytes are held inline: the 32-character digest strings of names and the
// 26-character operation texts never touch the heap.
//
// A text holds at most kMaxBytes bytes (2^32 - 1, the most that a stream's text can state); every
// length below it is held and measured exactly. A construction, assignment or append that would
// pass it throws std::length_error and leaves the string as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "TEVSysTypes.h"

class TEVSYS_API TEVUnicodeString {
 public:
  static constexpr std::uint32_t kMaxBytes = UINT32_MAX;

  TEVUnicodeString() noexcept { _inline[0] = '\0'; }
  // A null pointer gives the empty string.
  TEVUnicodeString(const char* iNarrow);  // NOLINT: implicit on purpose
  // A text that fits inline is copied in place here, without the general assignment's call.
  explicit TEVUnicodeString(std::string_view iBytes) {
    if (iBytes.size() <= kInline) {
      if (!iBytes.empty()) std::memcpy(_inline, iBytes.data(), iBytes.size());
      _inline[iBytes.size()] = '\0';
      _size = static_cast<std::uint32_t>(iBytes.size());
    } else {
      _inline[0] = '\0';
      Assign(iBytes.data(), iBytes.size());
    }
  }
  TEVUnicodeString(const TEVUnicodeString& iOther);
  TEVUnicodeString(TEVUnicodeString&& iOther) noexcept;
  ~TEVUnicodeString();

  TEVUnicodeString& operator=(const TEVUnicodeString& iOther);
  TEVUnicodeString& operator=(TEVUnicodeString&& iOther) noexcept;
  TEVUnicodeString& operator=(const char* iNarrow);
  TEVUnicodeString& operator+=(const TEVUnicodeString& iOther);
  TEVUnicodeString& operator+=(std::string_view iBytes);

  bool operator==(const TEVUnicodeString& iOther) const { return View() == iOther.View(); }
  bool operator!=(const TEVUnicodeString& iOther) const { return View() != iOther.View(); }
  // Unsigned byte order: a strict total order, the same on every machine.
  bool operator<(const TEVUnicodeString& iOther) const { return View() < iOther.View(); }

  // The bytes, NUL-terminated; valid while the string is unchanged.
  const char* CastToCharPtr() const { return Data(); }
  // Number of code points (bytes that do not continue a UTF-8 sequence).
  std::uint32_t GetLengthInChar() const;
  // Number of bytes of the narrow text.
  std::uint32_t GetLengthInByte() const { return _size; }
  // XXH3 over the bytes, low 32 bits: equal strings give equal keys, in every run.
  unsigned int ComputeHashKey() const;

  std::string_view View() const { return std::string_view(Data(), _size); }

 private:
  static constexpr std::uint32_t kInline = 39;

  bool OnHeap() const { return _capacity > kInline; }
  const char* Data() const { return OnHeap() ? _heap : _inline; }
  char* Data() { return OnHeap() ? _heap : _inline; }
  void Assign(const char* iBytes, std::size_t iLength);
  void Append(const char* iBytes, std::size_t iLength);
  void ReleaseHeap() noexcept;
  void TakeOver(TEVUnicodeString& ioOther) noexcept;

  std::uint32_t _size = 0;
  std::uint32_t _capacity = kInline;  // bytes that fit, without the NUL
  union {
    char _inline[kInline + 1];
    char* _heap;
  };
};
