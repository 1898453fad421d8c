// A 16-byte identifier value.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "TEVSysTypes.h"

class TEVSYS_API TEVUuid {
 public:
  using Bytes = std::array<unsigned char, 16>;

  TEVUuid() : _bytes{} {}
  explicit TEVUuid(const Bytes& iBytes) : _bytes(iBytes) {}
  TEVUuid(const TEVUuid&) = default;
  TEVUuid& operator=(const TEVUuid&) = default;

  // Parses the canonical form xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx (hexadecimal digits of either
  // case). On bad text returns false, leaves oUuid unchanged and says what is wrong in oError.
  static bool Parse(std::string_view iText, TEVUuid& oUuid, std::string* oError = nullptr);

  // The identifier's text: RFC 4648 base32 of the 16 bytes in order, lowercase and unpadded, 26
  // characters and a NUL. Names derived from it are saved with models, so it never changes. The
  // option is reserved (0).
  void UUID_to_chaine(char (&oBuffer)[32], int iOption) const;

  // The canonical 8-4-4-4-12 lowercase hexadecimal form.
  std::string ToCanonical() const;

  const Bytes& GetBytes() const { return _bytes; }
  bool operator==(const TEVUuid& iOther) const { return _bytes == iOther._bytes; }

 private:
  Bytes _bytes;
};
