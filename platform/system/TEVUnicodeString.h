// The system layer's value string. It keeps UTF-8 bytes exactly as given; lengths in characters
// count code points, order is unsigned byte order and the hash key is fixed for ever (names are
// saved with models, and the name manager's table keys on it).
#pragma once

#include <string>
#include <string_view>

#include "TEVSysTypes.h"

class TEVSYS_API TEVUnicodeString {
 public:
  TEVUnicodeString() = default;
  // A null pointer gives the empty string.
  TEVUnicodeString(const char* iNarrow) : _text(iNarrow ? iNarrow : "") {}  // NOLINT: implicit on purpose
  explicit TEVUnicodeString(std::string_view iBytes) : _text(iBytes) {}
  TEVUnicodeString(const TEVUnicodeString&) = default;
  TEVUnicodeString(TEVUnicodeString&&) noexcept = default;
  ~TEVUnicodeString() = default;

  TEVUnicodeString& operator=(const TEVUnicodeString&) = default;
  TEVUnicodeString& operator=(TEVUnicodeString&&) noexcept = default;
  TEVUnicodeString& operator=(const char* iNarrow);
  TEVUnicodeString& operator+=(const TEVUnicodeString& iOther);

  bool operator==(const TEVUnicodeString& iOther) const { return _text == iOther._text; }
  bool operator!=(const TEVUnicodeString& iOther) const { return _text != iOther._text; }
  // Unsigned byte order: a strict total order, the same on every machine.
  bool operator<(const TEVUnicodeString& iOther) const { return _text < iOther._text; }

  // The bytes, NUL-terminated; valid while the string is unchanged.
  const char* CastToCharPtr() const { return _text.c_str(); }
  // Number of code points (bytes that do not continue a UTF-8 sequence).
  int GetLengthInChar() const;
  // Number of bytes of the narrow text.
  int GetLengthInByte() const { return static_cast<int>(_text.size()); }
  // FNV-1a over the bytes: equal strings give equal keys, in every run.
  unsigned int ComputeHashKey() const;

  std::string_view View() const { return _text; }

 private:
  std::string _text;
};
