/*
 * Turns the canonical text of an identifier into its 16 bytes, and the bytes back into canonical
 * text or into a base32 text. Parsing fills a local array and hands it over only at the end, so a
 * refused text changes nothing.
 */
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
    // An even nibble is the high half of its byte: "3f" gives 3 << 4 = 0x30, then 0x30 | 15 =
    // 0x3f. The 36 characters less 4 dashes are 32 digits, so nibble / 2 stays below 16.
    bytes[nibble / 2] = static_cast<unsigned char>(bytes[nibble / 2] | (nibble % 2 == 0 ? v << 4 : v));
    ++nibble;
  }
  oUuid._bytes = bytes;
  return true;
}

void TEVUuid::UUID_to_chaine(char (&oBuffer)[32], int /*iOption*/) const {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
  // The 128 bits as two big-endian halves; character k takes bits 5k to 5k + 4, the last one the final
  // three bits followed by two zero bits: 26 characters in all.
  std::uint64_t high = 0, low = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < 8; ++i) {
    high = (high << 8) | _bytes[i];
    low = (low << 8) | _bytes[i + 8];
  }
  // Unrolled, every shift is a constant.
#pragma GCC unroll 12
  for (int k = 0; k < 12; ++k) oBuffer[k] = kAlphabet[(high >> (59 - 5 * k)) & 0x1Fu];
  // Character 12 straddles the halves: the first twelve took 60 bits of high, so its last 4 bits
  // and the top bit of low make five.
  oBuffer[12] = kAlphabet[((high & 0xFu) << 1) | (low >> 63)];
#pragma GCC unroll 12
  for (int k = 13; k < 25; ++k) oBuffer[k] = kAlphabet[(low >> (58 - 5 * (k - 13))) & 0x1Fu];
  oBuffer[25] = kAlphabet[(low << 2) & 0x1Fu];
  // The 6 bytes left are cleared, which also gives the text its NUL.
  std::memset(oBuffer + 26, 0, sizeof oBuffer - 26);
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
