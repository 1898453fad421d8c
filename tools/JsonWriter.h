// A JSON document written as it is made, for outputs too large to build as a tree first (a dump of a
// million cells). The layout is the one of an indented dump: two spaces per level, one member or element
// per line, "[]" and "{}" for empty containers, and a line end after the document.
//
// Strings are written as UTF-8 with the escapes JSON requires (quote, backslash, control characters);
// a byte that does not belong to a well-formed UTF-8 sequence (a file name in another encoding, a
// damaged label) is written as U+FFFD, so the output is always valid JSON.
//
// The writer trusts its caller to nest correctly (a key before each member's value, containers closed in
// order); the tool's reports are its only callers.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tevgn {

// The length of the well-formed UTF-8 sequence that starts the text (1 to 4), or 0 when its first byte
// starts none (or the text is empty): no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view iText);

class JsonWriter {
 public:
  // Writes to the stream; the text is kept in a buffer of its own and handed over in large pieces.
  explicit JsonWriter(std::ostream& ioOut);
  // Hands over what is still buffered.
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The key of the next member of the object being written.
  void Key(std::string_view iKey);

  void String(std::string_view iText);
  void Bool(bool iValue);
  void Null();
  // Integers only; a bool is written by Bool, never as a number.
  template <std::integral T>
  requires(!std::same_as<T, bool>) void Number(T iValue) {
    BeforeValue();
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, iValue);
    (void)error;  // 24 characters hold every 64-bit integer
    _buffer.append(digits, static_cast<std::size_t>(end - digits));
  }

  // A real number rounded to three decimals (scores, weights), written in its shortest form with a decimal
  // point, as a JSON parser writes it back ("0.5", "1.0"); null for a value that is not finite.
  void Fraction(double iValue);

  // Member shorthands: the key, then the value.
  void Member(std::string_view iKey, std::string_view iText) {
    Key(iKey);
    String(iText);
  }
  template <std::integral T>
  requires(!std::same_as<T, bool>) void Member(std::string_view iKey, T iValue) {
    Key(iKey);
    Number(iValue);
  }

  // Ends the document with its line end and hands everything over to the stream.
  void Finish();

 private:
  void BeforeValue();
  void Open(char iBracket);
  void Close(char iBracket);
  void NewLine();
  void Flush();
  void MaybeFlush() {
    if (_buffer.size() >= kFlushSize) Flush();
  }
  static void AppendQuoted(std::string& ioText, std::string_view iText);

  static constexpr std::size_t kFlushSize = 1 << 16;

  std::ostream& _out;
  std::string _buffer;
  std::vector<bool> _empty;  // per open container: nothing written in it yet
  bool _afterKey = false;
};

}  // namespace tevgn
