#include "TEVUnicodeString.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "TEVSysHashing.h"

namespace {

std::uint32_t CheckedLength(std::size_t iLength) {
  if (iLength > TEVUnicodeString::kMaxBytes) throw std::length_error("TEVUnicodeString: text too long");
  return static_cast<std::uint32_t>(iLength);
}

}  // namespace

TEVUnicodeString::TEVUnicodeString(const char* iNarrow) {
  _inline[0] = '\0';
  if (iNarrow) Assign(iNarrow, std::strlen(iNarrow));
}

TEVUnicodeString::TEVUnicodeString(const TEVUnicodeString& iOther) {
  _inline[0] = '\0';
  Assign(iOther.Data(), iOther._size);
}

TEVUnicodeString::TEVUnicodeString(TEVUnicodeString&& iOther) noexcept {
  TakeOver(iOther);
}

TEVUnicodeString::~TEVUnicodeString() {
  ReleaseHeap();
}

void TEVUnicodeString::ReleaseHeap() noexcept {
  if (OnHeap()) delete[] _heap;
  _capacity = kInline;
}

TEVUnicodeString& TEVUnicodeString::operator=(const TEVUnicodeString& iOther) {
  if (this != &iOther) Assign(iOther.Data(), iOther._size);
  return *this;
}

TEVUnicodeString& TEVUnicodeString::operator=(TEVUnicodeString&& iOther) noexcept {
  if (this == &iOther) return *this;
  ReleaseHeap();
  TakeOver(iOther);
  return *this;
}

// Takes the other's text (its heap storage, or a copy of its inline bytes) and leaves it empty. This
// string holds no heap storage when called.
void TEVUnicodeString::TakeOver(TEVUnicodeString& ioOther) noexcept {
  _size = ioOther._size;
  _capacity = ioOther._capacity;
  if (ioOther.OnHeap()) {
    _heap = ioOther._heap;
    ioOther._capacity = kInline;
  } else {
    std::memcpy(_inline, ioOther._inline, static_cast<std::size_t>(_size) + 1);
  }
  ioOther._size = 0;
  ioOther._inline[0] = '\0';
}

TEVUnicodeString& TEVUnicodeString::operator=(const char* iNarrow) {
  if (iNarrow) {
    Assign(iNarrow, std::strlen(iNarrow));
  } else {
    Assign("", 0);
  }
  return *this;
}

TEVUnicodeString& TEVUnicodeString::operator+=(const TEVUnicodeString& iOther) {
  Append(iOther.Data(), iOther._size);
  return *this;
}

TEVUnicodeString& TEVUnicodeString::operator+=(std::string_view iBytes) {
  Append(iBytes.data(), iBytes.size());
  return *this;
}

// The source may lie inside this string's own storage: new storage is filled before old is freed.
void TEVUnicodeString::Assign(const char* iBytes, std::size_t iLength) {
  const std::uint32_t length = CheckedLength(iLength);
  if (length > _capacity) {
    char* storage = new char[static_cast<std::size_t>(length) + 1];
    std::memcpy(storage, iBytes, length);
    ReleaseHeap();
    _heap = storage;
    _capacity = length;
  } else {
    std::memmove(Data(), iBytes, length);
  }
  _size = length;
  Data()[length] = '\0';
}

void TEVUnicodeString::Append(const char* iBytes, std::size_t iLength) {
  if (iLength > kMaxBytes - _size) throw std::length_error("TEVUnicodeString: text too long");
  const std::uint32_t length = _size + static_cast<std::uint32_t>(iLength);
  if (length > _capacity) {
    // Doubling, but never past the limit: a text that fits is never refused for its growth.
    const std::uint64_t doubled = std::min<std::uint64_t>(2 * std::uint64_t{_capacity}, kMaxBytes);
    const std::uint32_t capacity = std::max(length, static_cast<std::uint32_t>(doubled));
    char* storage = new char[static_cast<std::size_t>(capacity) + 1];
    std::memcpy(storage, Data(), _size);
    std::memcpy(storage + _size, iBytes, iLength);
    ReleaseHeap();
    _heap = storage;
    _capacity = capacity;
  } else {
    // Appending this string to itself reads [0, size) and writes from size on: no overlap.
    std::memcpy(Data() + _size, iBytes, iLength);
  }
  _size = length;
  Data()[length] = '\0';
}

// A byte continues a UTF-8 sequence when its two top bits are 10; the count is the bytes that do not.
// Eight bytes at a time: bit 7 of each byte of (w & ~(w << 1)) is set exactly for the continuations.
std::uint32_t TEVUnicodeString::GetLengthInChar() const {
  const char* p = Data();
  const std::size_t n = _size;
  std::size_t continuations = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    // At most one bit per byte: summing the bytes by a multiplication counts them without a call.
    const std::uint64_t marks = (w & ~(w << 1) & 0x8080808080808080ull) >> 7;
    continuations += static_cast<std::size_t>((marks * 0x0101010101010101ull) >> 56);
  }
  for (; i < n; ++i) {
    if ((static_cast<unsigned char>(p[i]) & 0xC0u) == 0x80u) ++continuations;
  }
  return static_cast<std::uint32_t>(n - continuations);
}

unsigned int TEVUnicodeString::ComputeHashKey() const {
  return tev_detail::StringHash32(View());
}
