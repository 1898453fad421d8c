#include "TEVUuid.h"

#include <cstdint>
#include <cstring>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDashPosition(std::size_t i) {
  return i == 8 || i == 13 || i == 18 || i == 23;
}

}  // namespace

bool TEVUuid::Parse(std::string_view iText, TEVUuid& oUuid, std::string* oError) {
  auto fail = [oError](std::string iWhy) {
    if (oError) *oError = std::move(iWhy);
    return false;
  };
  if (iText.size() != 36)
    return fail("a UUID has 36 characters (8-4-4-4-12 hexadecimal digits), got " +
                std::to_string(iText.size()));
  Bytes bytes{};
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < iText.size(); ++i) {
    const char c = iText[i];
    if (IsDashPosition(i)) {
      if (c != '-') return fail("expected '-' at character " + std::to_string(i + 1));
      continue;
    }
    const int v = HexValue(c);
    if (v < 0) return fail("expected a hexadecimal digit at character " + std::to_string(i + 1));
    bytes[nibble / 2] = static_cast<unsigned char>(bytes[nibble / 2] | (nibble % 2 == 0 ? v << 4 : v));
    ++nibble;
  }
  oUuid._bytes = bytes;
  return true;
}

void TEVUuid::UUID_to_chaine(char (&oBuffer)[32], int /*iOption*/) const {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
  std::memset(oBuffer, 0, sizeof oBuffer);
  // Five bytes make eight characters: three groups give 24, the last byte (padded with zero bits)
  // gives two more, 26 in all.
  std::size_t out = 0;
  for (std::size_t group = 0; group < 15; group += 5) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 5; ++i) bits = (bits << 8) | _bytes[group + i];
    for (int shift = 35; shift >= 0; shift -= 5) oBuffer[out++] = kAlphabet[(bits >> shift) & 0x1Fu];
  }
  const unsigned int last = _bytes[15];
  oBuffer[out++] = kAlphabet[last >> 3];
  oBuffer[out++] = kAlphabet[(last << 2) & 0x1Fu];
  oBuffer[out] = '\0';
}

std::string TEVUuid::ToCanonical() const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < _bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[_bytes[i] >> 4]);
    text.push_back(kHex[_bytes[i] & 0x0F]);
  }
  return text;
}
