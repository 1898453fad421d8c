/*
 * Writes JSON piece by piece into a buffer that is passed to the stream once it is large enough.
 * Keys and values first go through BeforeValue, which derives commas and line breaks from two
 * things: a flag per open container in _empty, and _afterKey. The buffer's size is tested after
 * strings and closing brackets, so other output waits for the next of these. Finish should be the
 * last call, as it adds the final line end.
 */
#include "JsonWriter.h"

#include <cmath>

namespace tevgn {

std::size_t Utf8SequenceLength(std::string_view iText) {
  if (iText.empty()) return 0;
  const auto byte = [&](std::size_t iAt) { return static_cast<unsigned char>(iText[iAt]); };
  // A sequence cut off by the end of the text fails the bounds test here and so counts as
  // malformed.
  const auto within = [&](std::size_t iAt, unsigned iLow, unsigned iHigh) {
    return iAt < iText.size() && byte(iAt) >= iLow && byte(iAt) <= iHigh;
  };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  // Leads 0xC0 and 0xC1 are left out, as they could only start overlong forms; they fall through
  // to 0, like stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return within(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // The second byte carries the limits: after 0xE0 a value below 0xA0 would be overlong, after
    // 0xED one above 0x9F a surrogate.
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return within(1, low, high) && within(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return within(1, low, high) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

JsonWriter::JsonWriter(std::ostream& ioOut) : _out(ioOut) {
  // The extra room lets the text that crosses the flush size usually fit without a reallocation.
  _buffer.reserve(kFlushSize + 4096);
}

JsonWriter::~JsonWriter() {
  // Writes to the stream, which must therefore outlive the writer.
  Flush();
}

void JsonWriter::NewLine() {
  _buffer += '\n';
  _buffer.append(2 * _empty.size(), ' ');
}

// Places the separator and the line of a value: after a key on the key's line, in an array on a line of
// its own.
void JsonWriter::BeforeValue() {
  // The comma and line break were already placed before the key.
  if (_afterKey) {
    _afterKey = false;
    return;
  }
  // The document's outermost value gets no separator.
  if (_empty.empty()) return;
  if (!_empty.back()) _buffer += ',';
  _empty.back() = false;
  NewLine();
}

void JsonWriter::Key(std::string_view iKey) {
  BeforeValue();
  AppendQuoted(_buffer, iKey);
  _buffer += ": ";
  // Set only now, since BeforeValue would have taken it for a key before this one.
  _afterKey = true;
}

void JsonWriter::Open(char iBracket) {
  BeforeValue();
  _buffer += iBracket;
  _empty.push_back(true);
}

void JsonWriter::Close(char iBracket) {
  const bool empty = _empty.back();
  // Popped before NewLine, so that the bracket is indented like the line that opened the
  // container.
  _empty.pop_back();
  if (!empty) NewLine();
  _buffer += iBracket;
  MaybeFlush();
}

void JsonWriter::BeginObject() {
  Open('{');
}
void JsonWriter::EndObject() {
  Close('}');
}
void JsonWriter::BeginArray() {
  Open('[');
}
void JsonWriter::EndArray() {
  Close(']');
}

void JsonWriter::String(std::string_view iText) {
  BeforeValue();
  AppendQuoted(_buffer, iText);
  MaybeFlush();
}

void JsonWriter::Bool(bool iValue) {
  BeforeValue();
  _buffer += iValue ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  _buffer += "null";
}

void JsonWriter::Fraction(double iValue) {
  // Null places the separator itself, so this must come before BeforeValue.
  if (!std::isfinite(iValue)) return Null();
  BeforeValue();
  const double rounded = std::round(iValue * 1000.0) / 1000.0;
  char digits[32];
  // A small negative such as -0.0001 rounds to -0.0; the comparison turns it into plain zero,
  // written "0.0" rather than "-0.0".
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, rounded == 0.0 ? 0.0 : rounded);
  (void)error;  // 32 characters hold the shortest form of every double
  const std::string_view text(digits, static_cast<std::size_t>(end - digits));
  _buffer += text;
  // The shortest form of 1.0 is "1", which needs the suffix; "1e+20" has an exponent and stays as
  // it is.
  if (text.find_first_of(".e") == std::string_view::npos) _buffer += ".0";
}

void JsonWriter::Finish() {
  _buffer += '\n';
  Flush();
  _out.flush();
}

void JsonWriter::Flush() {
  if (_buffer.empty()) return;
  _out.write(_buffer.data(), static_cast<std::streamsize>(_buffer.size()));
  _buffer.clear();
}

void JsonWriter::AppendQuoted(std::string& ioText, std::string_view iText) {
  static constexpr char kHex[] = "0123456789abcdef";
  ioText += '"';
  std::size_t at = 0;
  while (at < iText.size()) {
    // The run of bytes that need nothing goes in one piece.
    std::size_t end = at;
    while (end < iText.size()) {
      const auto byte = static_cast<unsigned char>(iText[end]);
      if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') break;
      ++end;
    }
    ioText.append(iText.data() + at, end - at);
    at = end;
    if (at == iText.size()) break;

    const auto byte = static_cast<unsigned char>(iText[at]);
    if (byte >= 0x80) {
      const std::size_t length = Utf8SequenceLength(iText.substr(at));
      if (length == 0) {
        // Only one byte is replaced before the scan resumes: E2 82 41 gives two replacement
        // characters and then A.
        ioText += "\xEF\xBF\xBD";  // U+FFFD for the byte that starts no sequence
        ++at;
      } else {
        ioText.append(iText.data() + at, length);
        at += length;
      }
      continue;
    }
    ++at;
    switch (byte) {
      case '"':
        ioText += "\\\"";
        break;
      case '\\':
        ioText += "\\\\";
        break;
      case '\b':
        ioText += "\\b";
        break;
      case '\f':
        ioText += "\\f";
        break;
      case '\n':
        ioText += "\\n";
        break;
      case '\r':
        ioText += "\\r";
        break;
      case '\t':
        ioText += "\\t";
        break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
        ioText.append(escape, sizeof escape);
      }
    }
  }
  ioText += '"';
}

}  // namespace tevgn
