// Writes model files by hand, for files that the saver would never write: hostile counts, lengths and
// references, and the generated worst cases of the memory tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A bitwise CRC-32 (the polynomial zlib uses), written here so that the tests do not trust the
// library they check.
inline std::uint32_t TestCrc32(const std::vector<unsigned char>& iBytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : iBytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

class FileBuilder {
 public:
  FileBuilder& Magic(const char* iMagic = "TEVMODEL") {
    for (int i = 0; i < 8; ++i) _bytes.push_back(static_cast<unsigned char>(iMagic[i]));
    return *this;
  }
  FileBuilder& U(std::uint32_t iValue) {
    for (int shift = 0; shift < 32; shift += 8) _bytes.push_back(static_cast<unsigned char>(iValue >> shift));
    return *this;
  }
  FileBuilder& Text(std::string_view iText) {
    U(static_cast<std::uint32_t>(iText.size()));
    _bytes.insert(_bytes.end(), iText.begin(), iText.end());
    return *this;
  }
  // An attribute frame: identifier, then the record with its length.
  FileBuilder& Attribute(std::string_view iIdentifier, const std::vector<unsigned char>& iRecord) {
    Text(iIdentifier);
    U(static_cast<std::uint32_t>(iRecord.size()));
    if (!iRecord.empty()) _bytes.insert(_bytes.end(), iRecord.begin(), iRecord.end());
    return *this;
  }
  std::size_t Offset() const { return _bytes.size(); }
  // The bytes with their checksum.
  std::vector<unsigned char> Done() const {
    std::vector<unsigned char> bytes = _bytes;
    const std::uint32_t crc = TestCrc32(bytes);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(crc >> shift));
    return bytes;
  }

 private:
  std::vector<unsigned char> _bytes;
};
