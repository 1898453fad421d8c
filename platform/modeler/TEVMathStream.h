// The modeler's binary model stream. Encoding: a boolean is one byte 0 or 1; an unsigned 32-bit value
// is four bytes, little-endian; a text is its byte length (as an unsigned 32-bit value) and then its
// bytes. Labels are accepted and ignored. Reading past the end, a text length beyond the remaining
// bytes or a boolean byte other than 0 or 1 throws TEVMathStreamError, which says what and where.
//
// A stream either owns its bytes (written, or given to read) or reads borrowed bytes in place, which
// the model file does with each record so that loading copies nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "TEVSysTypes.h"

class TEVSYS_API TEVMathStreamError : public std::runtime_error {
 public:
  TEVMathStreamError(const std::string& iWhat, std::size_t iOffset);
  // Byte offset, from the start of the stream's data, of the item that could not be read.
  std::size_t Offset() const { return _offset; }

 private:
  std::size_t _offset;
};

class TEVSYS_API TEVMathStream {
 public:
  // An empty stream, ready for writing.
  TEVMathStream() = default;
  // A stream that reads the given bytes from the start.
  explicit TEVMathStream(std::vector<unsigned char> iData) : _data(std::move(iData)) {}
  // A stream that reads iSize bytes at iBytes in place; they must outlive it. Writing to it throws
  // TEVMathStreamError.
  TEVMathStream(const unsigned char* iBytes, std::size_t iSize) : _view(iBytes), _viewSize(iSize) {}

  void WriteBoolean(bool iValue, const char* iLabel);
  void WriteULong(std::uint32_t iValue, const char* iLabel);
  // A null text is written as the empty text.
  void WriteString(const char* iText, const char* iLabel);

  void ReadBoolean(bool& oValue, const char* iLabel);
  void ReadULong(std::uint32_t& oValue, const char* iLabel);
  // oText receives NUL-terminated text allocated with ::operator new; the caller frees it with
  // ::operator delete.
  void ReadString(char*& oText, const char* iLabel);

  // Raw bytes, without a length (the model file frames records with them). ReadBytes takes exactly
  // iCount bytes or throws TEVMathStreamError naming iWhat, leaving the read position unchanged.
  void WriteBytes(const unsigned char* iBytes, std::size_t iCount);
  void ReadBytes(std::size_t iCount, std::vector<unsigned char>& oBytes, const char* iWhat);

  // The bytes the stream owns: those written, or those given to read; empty for borrowed bytes.
  const std::vector<unsigned char>& Data() const { return _data; }
  std::size_t ReadOffset() const { return _read; }
  std::size_t Remaining() const { return Size() - _read; }

 private:
  void Need(std::size_t iBytes, const char* iWhat) const;
  void NeedWritable() const;
  const unsigned char* Bytes() const { return _view ? _view : _data.data(); }
  std::size_t Size() const { return _view ? _viewSize : _data.size(); }

  std::vector<unsigned char> _data;
  const unsigned char* _view = nullptr;  // borrowed bytes, or null when the stream reads _data
  std::size_t _viewSize = 0;
  std::size_t _read = 0;
};
