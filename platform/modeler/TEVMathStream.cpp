/*
 * Appends encoded values to an owned buffer and decodes them from either that buffer or borrowed
 * bytes, through one read position. Writers first call NeedWritable; readers check the remaining
 * bytes before they touch any. Values must be read in the order they were written, as the bytes
 * carry no type or label.
 */
#include "TEVMathStream.h"

#include <cstring>
#include <new>

TEVMathStreamError::TEVMathStreamError(const std::string& iWhat, std::size_t iOffset)
    : std::runtime_error(iWhat + " at byte offset " + std::to_string(iOffset)), _offset(iOffset) {}

void TEVMathStream::NeedWritable() const {
  if (_view) throw TEVMathStreamError("cannot write to a stream that reads borrowed bytes", _read);
}

void TEVMathStream::WriteBoolean(bool iValue, const char* /*iLabel*/) {
  NeedWritable();
  _data.push_back(iValue ? 1 : 0);
}

void TEVMathStream::WriteULong(std::uint32_t iValue, const char* /*iLabel*/) {
  NeedWritable();
  // Lowest byte first whatever the machine's own order: 258 becomes 2, 1, 0, 0.
  for (int shift = 0; shift < 32; shift += 8) _data.push_back(static_cast<unsigned char>(iValue >> shift));
}

void TEVMathStream::WriteString(const char* iText, const char* iLabel) {
  NeedWritable();
  const std::size_t length = iText ? std::strlen(iText) : 0;
  // The length prefix has only 32 bits, so a longer text is refused before anything is written.
  if (length > UINT32_MAX) throw TEVMathStreamError("text too long to write", _data.size());
  WriteULong(static_cast<std::uint32_t>(length), iLabel);
  _data.insert(_data.end(), iText, iText + length);
}

void TEVMathStream::Need(std::size_t iBytes, const char* iWhat) const {
  // Comparing with what is left, not adding to the read position, keeps a huge count from
  // overflowing.
  if (iBytes > Remaining())
    throw TEVMathStreamError(std::string("cannot read ") + iWhat + ": " + std::to_string(iBytes) +
                                 " bytes needed, " + std::to_string(Remaining()) + " left",
                             _read);
}

void TEVMathStream::ReadBoolean(bool& oValue, const char* /*iLabel*/) {
  Need(1, "a boolean");
  const unsigned char byte = Bytes()[_read];
  // Checked before the output and position change, so a bad byte leaves both as they were.
  if (byte > 1)
    throw TEVMathStreamError("boolean byte " + std::to_string(byte) + " is neither 0 nor 1", _read);
  oValue = byte == 1;
  ++_read;
}

void TEVMathStream::ReadULong(std::uint32_t& oValue, const char* /*iLabel*/) {
  Need(4, "an unsigned 32-bit value");
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(Bytes()[_read + static_cast<std::size_t>(i)]) << (8 * i);
  oValue = value;
  _read += 4;
}

void TEVMathStream::ReadString(char*& oText, const char* iLabel) {
  const std::size_t start = _read;
  std::uint32_t length = 0;
  ReadULong(length, iLabel);
  if (length > Remaining()) {
    // Going back to the prefix makes the error cover the whole text: a length of 10 with 3 bytes
    // left reports 14 needed, 7 left, at the prefix's offset. Need is then certain to throw.
    _read = start;
    Need(4 + static_cast<std::size_t>(length), "a text");
  }
  // The extra byte holds the terminator, which is not in the stream, so an empty text still yields
  // an allocated string.
  char* text = static_cast<char*>(::operator new(static_cast<std::size_t>(length) + 1));
  if (length > 0) std::memcpy(text, Bytes() + _read, length);
  text[length] = '\0';
  _read += length;
  oText = text;
}

void TEVMathStream::WriteBytes(const unsigned char* iBytes, std::size_t iCount) {
  NeedWritable();
  if (iCount > 0) _data.insert(_data.end(), iBytes, iBytes + iCount);
}

void TEVMathStream::ReadBytes(std::size_t iCount, std::vector<unsigned char>& oBytes, const char* iWhat) {
  Need(iCount, iWhat);
  const unsigned char* first = Bytes() + _read;
  oBytes.assign(first, first + iCount);
  _read += iCount;
}
