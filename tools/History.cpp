#include "History.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>

#include "TEVNUVJournalList.h"

namespace tevgn {

namespace {

// The bytes of an identifier: letters, digits, '_' and '-'.
constexpr std::array<bool, 256> kIdentifierByte = [] {
  std::array<bool, 256> ok{};
  for (std::size_t c = 0; c < 256; ++c)
    ok[c] =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  return ok;
}();

bool IsIdentifier(std::string_view iText) {
  if (iText.empty()) return false;
  for (const char c : iText)
    if (!kIdentifierByte[static_cast<unsigned char>(c)]) return false;
  return true;
}

// The text as a JSON string: quotes, backslashes and control characters escaped, the rest as it is (the
// reader has checked that strings are UTF-8).
std::string Quoted(std::string_view iText) {
  static const char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : iText) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\b':
        quoted += "\\b";
        break;
      case '\f':
        quoted += "\\f";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          quoted += "\\u00";
          quoted += kHex[(c >> 4) & 0xf];
          quoted += kHex[c & 0xf];
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

// The bytes that stand for themselves inside a string: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> kPlainStringByte = [] {
  std::array<bool, 256> plain{};
  for (std::size_t c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// FNV-1a over the id's bytes: ids are short, and the tables are in memory only, so a simple mix is
// enough and costs a fraction of the standard library's string hash.
std::size_t HashId(std::string_view iId) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : iId) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

// The elements of one operation by id: open addressing over element positions, so that a history of a
// million cells costs a million small probes rather than a million allocated nodes, and four bytes a slot.
class IdTable {
 public:
  explicit IdTable(const Operation* iOperation = nullptr) : _operation(iOperation) {}

  // Adds the element; the element with the same id, or none.
  std::optional<std::uint32_t> Insert(std::uint32_t iKey) {
    if (2 * (_count + 1) > _slots.size()) Grow();
    const std::string_view id = Id(iKey);
    std::size_t slot = Slot(id);
    for (; _slots[slot] != 0; slot = (slot + 1) & (_slots.size() - 1))
      if (Id(_slots[slot] - 1) == id) return _slots[slot] - 1;
    _slots[slot] = iKey + 1;
    ++_count;
    return std::nullopt;
  }

  // Indexes the operation's elements anew (after they were put in element order); the first element
  // whose id an earlier one has, or none.
  std::optional<std::uint32_t> Rebuild() {
    std::fill(_slots.begin(), _slots.end(), 0u);
    _count = 0;
    for (std::size_t e = 0; e < _operation->ElementCount(); ++e)
      if (Insert(static_cast<std::uint32_t>(e))) return static_cast<std::uint32_t>(e);
    return std::nullopt;
  }

  // The element of the id, or npos.
  std::size_t Find(std::string_view iId) const {
    if (_slots.empty()) return std::string::npos;
    for (std::size_t slot = Slot(iId); _slots[slot] != 0; slot = (slot + 1) & (_slots.size() - 1))
      if (Id(_slots[slot] - 1) == iId) return _slots[slot] - 1;
    return std::string::npos;
  }

  void SetOperation(const Operation* iOperation) { _operation = iOperation; }

  std::string_view Id(std::uint32_t iKey) const { return _operation->ElementId(iKey); }

 private:
  std::size_t Slot(std::string_view iId) const { return HashId(iId) & (_slots.size() - 1); }

  void Grow() {
    std::vector<std::uint32_t> old = std::move(_slots);
    _slots.assign(old.empty() ? 4 : 2 * old.size(), 0);
    for (const std::uint32_t stored : old) {
      if (stored == 0) continue;
      std::size_t slot = Slot(Id(stored - 1));
      while (_slots[slot] != 0) slot = (slot + 1) & (_slots.size() - 1);
      _slots[slot] = stored;
    }
  }

  const Operation* _operation;
  std::vector<std::uint32_t> _slots;  // key + 1; 0 for an empty slot
  std::size_t _count = 0;
};

// The operations read so far by their result body: open addressing over operation positions, four bytes
// a slot, so that a history of many small operations costs no allocated node per body.
class BodyTable {
 public:
  explicit BodyTable(const std::vector<Operation>& iOperations) : _operations(iOperations) {}

  void Insert(std::size_t iOperation) {
    if (2 * (_count + 1) > _slots.size()) Grow();
    std::size_t slot = Slot(_operations[iOperation].body);
    while (_slots[slot] != 0) slot = (slot + 1) & (_slots.size() - 1);
    _slots[slot] = static_cast<std::uint32_t>(iOperation) + 1;
    ++_count;
  }

  // The operation whose result is the body, or npos.
  std::size_t Find(std::string_view iBody) const {
    if (_slots.empty()) return std::string::npos;
    for (std::size_t slot = Slot(iBody); _slots[slot] != 0; slot = (slot + 1) & (_slots.size() - 1))
      if (_operations[_slots[slot] - 1].body == iBody) return _slots[slot] - 1;
    return std::string::npos;
  }

 private:
  std::size_t Slot(std::string_view iBody) const { return HashId(iBody) & (_slots.size() - 1); }

  void Grow() {
    std::vector<std::uint32_t> old = std::move(_slots);
    _slots.assign(old.empty() ? 4 : 2 * old.size(), 0);
    for (const std::uint32_t stored : old) {
      if (stored == 0) continue;
      std::size_t slot = Slot(_operations[stored - 1].body);
      while (_slots[slot] != 0) slot = (slot + 1) & (_slots.size() - 1);
      _slots[slot] = stored;
    }
  }

  const std::vector<Operation>& _operations;
  std::vector<std::uint32_t> _slots;  // operation + 1; 0 for an empty slot
  std::size_t _count = 0;
};

bool NamesCells(int iType) {
  return iType == kTEVNUVItemCreate || iType == kTEVNUVItemKeep || iType == kTEVNUVItemModify ||
         iType == kTEVNUVItemMerge;
}

// The bytes of a history, from memory or read from a file descriptor a block at a time, with the line
// and column of the next byte. Columns count characters: continuation bytes of UTF-8 do not count. The
// column is not counted byte by byte: the input keeps the stream offset where the line starts and the
// continuation bytes seen on it, and works the column out when a position is asked for, so that stepping
// over a byte costs a pointer increment.
class Input {
 public:
  explicit Input(std::string_view iText)
      : _next(iText.data()), _end(iText.data() + iText.size()), _blockStart(iText.data()) {}
  Input(int iDescriptor, std::string iSource)
      : _descriptor(iDescriptor), _source(std::move(iSource)), _buffer(kBlock) {}

  // The next byte, or -1 at the end.
  int Peek() {
    if (_next == _end && !Fill()) return -1;
    return static_cast<unsigned char>(*_next);
  }
  // A step over the next byte, whatever it is.
  void Advance() {
    const unsigned char c = static_cast<unsigned char>(*_next++);
    if (c == '\n') {
      StartLine();
    } else if ((c & 0xc0) == 0x80) {
      ++_continuations;
    }
  }
  // A step over the next byte, known to be neither a line break nor a UTF-8 continuation byte.
  void AdvancePlain() { ++_next; }
  // Skips spaces, tabs and line breaks; the byte after them, or -1 at the end.
  int SkipWhitespace() {
    for (;;) {
      while (_next != _end) {
        const char c = *_next;
        if (c == ' ' || c == '\t' || c == '\r') {
          ++_next;
        } else if (c == '\n') {
          ++_next;
          StartLine();
        } else {
          return static_cast<unsigned char>(c);
        }
      }
      if (!Fill()) return -1;
    }
  }
  // The bytes available without reading more (at least one unless at the end), and a step over n of
  // them that holds no line break and no UTF-8 continuation byte.
  std::string_view Available() {
    if (_next == _end) Fill();
    return {_next, static_cast<std::size_t>(_end - _next)};
  }
  void AdvancePlain(std::size_t iCount) { _next += iCount; }
  TextPosition Position() const {
    const std::size_t offset = _blockOffset + static_cast<std::size_t>(_next - _blockStart);
    return {_line, 1 + (offset - _lineOffset) - _continuations};
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;

  void StartLine() {
    ++_line;
    _lineOffset = _blockOffset + static_cast<std::size_t>(_next - _blockStart);
    _continuations = 0;
  }

  bool Fill() {
    if (_descriptor < 0) return false;
    for (;;) {
      const ssize_t got = ::read(_descriptor, _buffer.data(), _buffer.size());
      if (got > 0) {
        _blockOffset += static_cast<std::size_t>(_end - _blockStart);
        _next = _buffer.data();
        _end = _next + got;
        _blockStart = _next;
        return true;
      }
      if (got == 0) return false;
      if (errno == EINTR) continue;
      const int error = errno;
      throw HistoryError(_source + ": cannot read the history: " +
                         (error == EISDIR ? std::string("is a folder") : std::strerror(error)));
    }
  }

  const char* _next = nullptr;
  const char* _end = nullptr;
  const char* _blockStart = nullptr;  // the first byte of the block in _next .. _end
  std::size_t _blockOffset = 0;       // the stream offset of _blockStart
  int _descriptor = -1;
  std::string _source;
  std::vector<char> _buffer;
  std::size_t _line = 1;
  std::size_t _lineOffset = 0;     // the stream offset where the current line starts
  std::size_t _continuations = 0;  // UTF-8 continuation bytes on the current line before _next
};

enum class Token {
  kString,
  kNumber,
  kTrue,
  kFalse,
  kNull,
  kBeginArray,
  kEndArray,
  kBeginObject,
  kEndObject,
  kColon,
  kComma,
  kEnd
};

const char* TokenName(Token iToken) {
  switch (iToken) {
    case Token::kString:
      return "string literal";
    case Token::kNumber:
      return "number literal";
    case Token::kTrue:
      return "true literal";
    case Token::kFalse:
      return "false literal";
    case Token::kNull:
      return "null literal";
    case Token::kBeginArray:
      return "'['";
    case Token::kEndArray:
      return "']'";
    case Token::kBeginObject:
      return "'{'";
    case Token::kEndObject:
      return "'}'";
    case Token::kColon:
      return "':'";
    case Token::kComma:
      return "','";
    case Token::kEnd:
      return "end of input";
  }
  return "";
}

// A reference Body.id of a journal item as written, with where it was written.
struct RawReference {
  std::string text;
  std::size_t dot = 0;  // where the body's name ends in the text
  TextPosition position;
};

// A journal entry as read, before its references are resolved.
struct RawEntry {
  TextPosition position;
  bool isNull = false;
  int type = 0;
  bool hasText = false;
  std::string text;  // when hasText; its room is kept for the next entry
  std::vector<RawReference> inputs;
  std::vector<RawReference> outputs;
  std::size_t inputCount = 0;  // in use of the vectors above, which are kept for the next entry
  std::size_t outputCount = 0;
};

// One item of a boundary's list as written: a cell id (an edge's vertex), or a group of them (a shell or
// a loop) whose ids follow in RawBoundary::references.
struct RawBoundaryItem {
  TextPosition position;
  bool group = false;
  std::size_t count = 0;  // ids in the group; 1 for an id
};

// One member of a "boundaries" object as read, before its ids are resolved. The vectors are kept for the
// next member, with the counts in use.
struct RawBoundary {
  std::string cell;
  TextPosition position;  // of the key
  std::vector<RawBoundaryItem> items;
  std::vector<RawReference> references;
  std::size_t referenceCount = 0;
};

const char* KindName(int iDimension) {
  static const char* const kNames[] = {"a vertex", "an edge", "a face", "a volume"};
  return kNames[iDimension];
}

// Reads a history in one pass over its text, building the operations as their values go by: no
// document is ever held, and nothing recurses, so neither the size nor the nesting of the input costs
// more than what the history itself keeps. Each value is checked against what the format allows at its
// place as soon as its first token is seen, so nesting deeper than the format's few levels is refused
// where it starts. A member whose checks need members written after it (a journal before the cells, a
// bad UUID before the body) is held until the operation's end.
class Reader {
 public:
  Reader(Input& iInput, const std::string& iSource)
      : _in(iInput), _source(iSource), _bodies(_history.operations) {}

  History Read() {
    History& history = _history;
    history.source = _source;
    if (_in.Peek() == 0xef) SkipByteOrderMark();
    Next();
    RequireValue();
    if (_token != Token::kBeginObject) Fail(_start, "expected the history, an object, found " + Kind());
    const TextPosition start = _start;
    unsigned seen = 0;
    Members(seen, {"version", "description", "operations"}, [&](int iKey, const TextPosition&) {
      switch (iKey) {
        case 0:
          RequireValue();
          if (_token != Token::kNumber || !_integer || _intValue != 1)
            Fail(_start, "expected the format version 1, found " + Shown());
          Next();
          break;
        case 1:
          String("a description");
          Next();
          break;
        default:
          RequireValue();
          if (_token != Token::kBeginArray) Fail(_start, "expected an array of operations, found " + Kind());
          Elements([&](std::size_t iIndex) { ReadOperation(history, iIndex); });
          Next();
      }
    });
    if (!(seen & 1)) Fail(start, "missing key \"version\"");
    if (!(seen & 4)) Fail(start, "missing key \"operations\"");
    Next();
    if (_token != Token::kEnd) SyntaxError("value", "end of input");
    return std::move(_history);
  }

 private:
  // --- Messages.

  std::string WhereText(const TextPosition& iPosition) const {
    return _source + ":" + std::to_string(iPosition.line) + ":" + std::to_string(iPosition.column) + ": ";
  }

  // What a message is about: the operation, and the journal entry when there is one.
  std::string Context() const {
    if (!_inOperation) return "";
    std::string context = "operation " + std::to_string(_current + 1);
    if (!_body.empty()) context += " (" + _body + ")";
    if (_entry) context += ", journal entry " + std::to_string(*_entry + 1);
    return context + ": ";
  }

  [[noreturn]] void Fail(const TextPosition& iPosition, const std::string& iWhat) const {
    throw HistoryError(WhereText(iPosition) + Context() + iWhat);
  }

  // The text does not follow the JSON grammar: no operation context, as the value is not one yet.
  [[noreturn]] void SyntaxError(const char* iContext, const char* iExpected) const {
    throw HistoryError(WhereText(_start) + "syntax error while parsing " + iContext + " - unexpected " +
                       TokenName(_token) + "; expected " + iExpected);
  }
  [[noreturn]] void LexError(const TextPosition& iPosition, const char* iContext, const std::string& iWhat) {
    throw HistoryError(WhereText(iPosition) + "syntax error while parsing " + iContext + " - " + iWhat);
  }

  std::string Kind() const {
    switch (_token) {
      case Token::kString:
        return "a string";
      case Token::kNumber:
        return _integer ? "an integer" : "a number";
      case Token::kTrue:
      case Token::kFalse:
        return "a boolean";
      case Token::kNull:
        return "null";
      case Token::kBeginArray:
        return "an array";
      default:
        return "an object";
    }
  }

  std::string Shown() const {
    switch (_token) {
      case Token::kString:
        return Quoted(_string);
      case Token::kNumber:
        return _number;
      case Token::kTrue:
        return "true";
      case Token::kFalse:
        return "false";
      case Token::kNull:
        return "null";
      default:
        return Kind();
    }
  }

  // --- Tokens.

  void SkipByteOrderMark() {
    const TextPosition at = _in.Position();
    for (const int expected : {0xef, 0xbb, 0xbf}) {
      if (_in.Peek() != expected) LexError(at, "value", "invalid literal");
      _in.Advance();
    }
  }

  // Reads the next token into _token (and _string or the number's fields), its start into _start.
  void Next() {
    const int c = _in.SkipWhitespace();
    _start = _in.Position();
    switch (c) {
      case -1:
        _token = Token::kEnd;
        return;
      case '"':
        _in.AdvancePlain();
        ReadStringToken();
        _token = Token::kString;
        return;
      case '[':
        _token = Token::kBeginArray;
        break;
      case ']':
        _token = Token::kEndArray;
        break;
      case '{':
        _token = Token::kBeginObject;
        break;
      case '}':
        _token = Token::kEndObject;
        break;
      case ':':
        _token = Token::kColon;
        break;
      case ',':
        _token = Token::kComma;
        break;
      case 't':
        ReadLiteral("true");
        _token = Token::kTrue;
        return;
      case 'f':
        ReadLiteral("false");
        _token = Token::kFalse;
        return;
      case 'n':
        ReadLiteral("null");
        _token = Token::kNull;
        return;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          ReadNumber();
          _token = Token::kNumber;
          return;
        }
        LexError(_start, "value", "invalid literal");
    }
    _in.AdvancePlain();  // a structural character
  }

  void ReadLiteral(const char* iLiteral) {
    for (const char* p = iLiteral; *p; ++p) {
      if (_in.Peek() != *p) LexError(_in.Position(), "value", "invalid literal");
      _in.Advance();
    }
  }

  void Digits() {
    while (_in.Peek() >= '0' && _in.Peek() <= '9') {
      _number += static_cast<char>(_in.Peek());
      _in.Advance();
    }
  }

  void ReadNumber() {
    _number.clear();
    _integer = true;
    if (_in.Peek() == '-') {
      _number += '-';
      _in.Advance();
    }
    const int first = _in.Peek();
    if (first < '0' || first > '9')
      LexError(_in.Position(), "value", "invalid number; expected digit after '-'");
    if (first == '0') {
      _number += '0';
      _in.Advance();
    } else {
      Digits();
    }
    if (_in.Peek() == '.') {
      _integer = false;
      _number += '.';
      _in.Advance();
      if (_in.Peek() < '0' || _in.Peek() > '9')
        LexError(_in.Position(), "value", "invalid number; expected digit after '.'");
      Digits();
    }
    if (_in.Peek() == 'e' || _in.Peek() == 'E') {
      _integer = false;
      _number += static_cast<char>(_in.Peek());
      _in.Advance();
      const bool sign = _in.Peek() == '+' || _in.Peek() == '-';
      if (sign) {
        _number += static_cast<char>(_in.Peek());
        _in.Advance();
      }
      if (_in.Peek() < '0' || _in.Peek() > '9')
        LexError(_in.Position(), "value",
                 sign ? "invalid number; expected digit after exponent sign"
                      : "invalid number; expected '+', '-', or digit after exponent");
      Digits();
    }
    if (_integer && _number.size() <= 18) {
      // Up to 18 digits cannot overflow: read without the C library's locale-aware conversion.
      long long value = 0;
      for (const char c : _number)
        if (c != '-') value = value * 10 + (c - '0');
      _intValue = _number[0] == '-' ? -value : value;
      return;
    }
    if (_integer) {
      // Integers beyond 64 bits are read as doubles, as JSON readers commonly do.
      errno = 0;
      char* end = nullptr;
      if (_number[0] == '-') {
        _intValue = std::strtoll(_number.c_str(), &end, 10);
      } else {
        const unsigned long long value = std::strtoull(_number.c_str(), &end, 10);
        _intValue =
            value > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<long long>(value);
      }
      if (errno != ERANGE) return;
      _integer = false;
    }
    if (std::isinf(std::strtod(_number.c_str(), nullptr)))
      throw HistoryError(WhereText(_start) + "a number is too large: " + _number + " does not fit a double");
  }

  // Four hexadecimal digits after "\u".
  unsigned ReadHex4(const TextPosition& iEscape) {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const int c = _in.Peek();
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        LexError(iEscape, "value", "invalid string: '\\u' must be followed by 4 hex digits");
      }
      value = value * 16 + digit;
      _in.Advance();
    }
    return value;
  }

  void AppendUtf8(unsigned iCode) {
    if (iCode < 0x80) {
      _string += static_cast<char>(iCode);
    } else if (iCode < 0x800) {
      _string += static_cast<char>(0xc0 | (iCode >> 6));
      _string += static_cast<char>(0x80 | (iCode & 0x3f));
    } else if (iCode < 0x10000) {
      _string += static_cast<char>(0xe0 | (iCode >> 12));
      _string += static_cast<char>(0x80 | ((iCode >> 6) & 0x3f));
      _string += static_cast<char>(0x80 | (iCode & 0x3f));
    } else {
      _string += static_cast<char>(0xf0 | (iCode >> 18));
      _string += static_cast<char>(0x80 | ((iCode >> 12) & 0x3f));
      _string += static_cast<char>(0x80 | ((iCode >> 6) & 0x3f));
      _string += static_cast<char>(0x80 | (iCode & 0x3f));
    }
  }

  void ReadEscape() {
    const TextPosition escape = _in.Position();
    _in.Advance();  // the backslash
    const int c = _in.Peek();
    char plain = 0;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        plain = static_cast<char>(c);
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u': {
        _in.Advance();
        unsigned code = ReadHex4(escape);
        if (code >= 0xdc00 && code <= 0xdfff)
          LexError(escape, "value", "invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF");
        if (code >= 0xd800 && code <= 0xdbff) {
          const TextPosition low = _in.Position();
          if (_in.Peek() != '\\')
            LexError(low, "value",
                     "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
          _in.Advance();
          if (_in.Peek() != 'u')
            LexError(low, "value",
                     "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
          _in.Advance();
          const unsigned second = ReadHex4(low);
          if (second < 0xdc00 || second > 0xdfff)
            LexError(low, "value",
                     "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
          code = 0x10000 + ((code - 0xd800) << 10) + (second - 0xdc00);
        }
        AppendUtf8(code);
        return;
      }
      default:
        LexError(escape, "value", "invalid string: forbidden character after backslash");
    }
    _string += plain;
    _in.Advance();
  }

  // One character of two to four bytes of UTF-8, its lead byte next; refuses ill-formed sequences.
  void ReadMultibyte() {
    const int lead = _in.Peek();
    int count = 0;
    int low = 0x80;
    int high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
      count = 1;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      count = 2;
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      count = 3;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    } else {
      LexError(_in.Position(), "value", "invalid string: ill-formed UTF-8 byte");
    }
    _string += static_cast<char>(lead);
    _in.Advance();
    for (int i = 0; i < count; ++i) {
      const int c = _in.Peek();
      if (c < low || c > high) LexError(_in.Position(), "value", "invalid string: ill-formed UTF-8 byte");
      _string += static_cast<char>(c);
      _in.Advance();
      low = 0x80;
      high = 0xbf;
    }
  }

  // The string's content after its opening quote, unescaped, into _string.
  void ReadStringToken() {
    _string.clear();
    for (;;) {
      // Runs of plain printable ASCII go in one step, and so does the closing quote after them.
      const std::string_view available = _in.Available();
      const char* const begin = available.data();
      const char* const end = begin + available.size();
      const char* plain = begin;
      while (plain != end && kPlainStringByte[static_cast<unsigned char>(*plain)]) ++plain;
      if (plain != begin) {
        _string.append(begin, static_cast<std::size_t>(plain - begin));
        _in.AdvancePlain(static_cast<std::size_t>(plain - begin));
      }
      if (plain != end && *plain == '"') {
        _in.AdvancePlain();
        return;
      }
      const int c = _in.Peek();
      if (c == '"') {
        _in.Advance();
        return;
      }
      if (c == -1) LexError(_in.Position(), "value", "invalid string: missing closing quote");
      if (c >= 0x20 && c < 0x80 && c != '\\') continue;  // the run went on in the next block
      if (c == '\\') {
        ReadEscape();
      } else if (c < 0x20) {
        static const char kHex[] = "0123456789ABCDEF";
        LexError(_in.Position(), "value",
                 std::string("invalid string: control character U+00") + kHex[c >> 4] + kHex[c & 0xf] +
                     " must be escaped");
      } else {
        ReadMultibyte();
      }
    }
  }

  // --- Structure.

  bool IsValueStart() const {
    return _token == Token::kString || _token == Token::kNumber || _token == Token::kTrue ||
           _token == Token::kFalse || _token == Token::kNull || _token == Token::kBeginArray ||
           _token == Token::kBeginObject;
  }
  void RequireValue() const {
    if (!IsValueStart()) SyntaxError("value", "'[', '{', or a literal");
  }

  // The members of the object whose '{' is the current token, each key one of iKeys: calls
  // iMember(key index, key position) with the member's value as the current token, which it reads up to
  // the token after the value. A key written twice or not among iKeys is refused at the key. Leaves the
  // '}' as the current token. ioSeen gets bit k for key k.
  template <class F>
  void Members(unsigned& ioSeen, std::initializer_list<std::string_view> iKeys, F&& iMember) {
    Next();
    if (_token == Token::kEndObject) return;
    for (;;) {
      if (_token != Token::kString) SyntaxError("object key", "string literal");
      const TextPosition keyPosition = _start;
      int key = 0;
      for (const std::string_view known : iKeys) {
        if (_string == known) break;
        ++key;
      }
      if (key == static_cast<int>(iKeys.size())) {
        std::string expected;
        for (const std::string_view known : iKeys)
          expected += (expected.empty() ? "" : ", ") + std::string(known);
        Fail(keyPosition, "unknown key " + Quoted(_string) + " (expected " + expected + ")");
      }
      if (ioSeen & (1u << key))
        Fail(keyPosition, "duplicate key " + Quoted(_string) + ": a key is written once in an object");
      ioSeen |= 1u << key;
      Next();
      if (_token != Token::kColon) SyntaxError("object separator", "':'");
      Next();
      iMember(key, keyPosition);
      if (_token == Token::kComma) {
        Next();
        continue;
      }
      if (_token == Token::kEndObject) return;
      SyntaxError("object", "'}'");
    }
  }

  // The elements of the array whose '[' is the current token: calls iElement(index) with the element as
  // the current token, which it reads up to the token after the element. Leaves the ']' current.
  template <class F>
  void Elements(F&& iElement) {
    Next();
    if (_token == Token::kEndArray) return;
    for (std::size_t index = 0;; ++index) {
      iElement(index);
      if (_token == Token::kComma) {
        Next();
        continue;
      }
      if (_token == Token::kEndArray) return;
      SyntaxError("array", "']'");
    }
  }

  // The current token as a string (in _string), else a message that a string was expected.
  void String(const char* iWhat) {
    RequireValue();
    if (_token != Token::kString)
      Fail(_start, std::string("expected ") + iWhat + ", a string, found " + Kind());
  }
  void Identifier(const char* iWhat) {
    String(iWhat);
    if (!IsIdentifier(_string))
      Fail(_start,
           std::string("expected ") + iWhat + " of letters, digits, '_' and '-', found " + Quoted(_string));
  }
  void Array(const char* iWhat) {
    RequireValue();
    if (_token != Token::kBeginArray) Fail(_start, std::string("expected ") + iWhat + ", found " + Kind());
  }

  // --- The operations.

  enum OperationKey { kDescription, kUuid, kBody, kCells, kNamed, kObjects, kJournal, kBoundaries };

  void ReadOperation(History& ioHistory, std::size_t iIndex) {
    RequireValue();
    _current = iIndex;
    _inOperation = true;
    _body.clear();
    _entry.reset();
    if (_token != Token::kBeginObject) Fail(_start, "expected an operation, an object, found " + Kind());
    const Operation* before = ioHistory.operations.data();
    Operation& operation = ioHistory.operations.emplace_back();
    operation.position = _start;
    // A table points at its operation, which moves when the list grows.
    if (ioHistory.operations.data() != before)
      for (std::size_t o = 0; o < _ids.size(); ++o) _ids[o].SetOperation(&ioHistory.operations[o]);
    _ids.emplace_back(&operation);
    _cellsDone = false;
    _objectsSeen = false;
    _deferring = false;
    _deferred.clear();
    _deferredNamed.clear();
    _named.clear();
    _deferredBoundaries.clear();
    _boundaryOf.clear();
    _groupPositions.clear();

    TextPosition uuidPosition;
    unsigned seen = 0;
    Members(seen, {"description", "uuid", "body", "cells", "named", "objects", "journal", "boundaries"},
            [&](int iKey, const TextPosition&) {
              switch (iKey) {
                case kDescription:
                  String("a description");
                  break;
                case kUuid:
                  String("the operation's UUID");
                  uuidPosition = _start;
                  operation.uuidText = _string;
                  break;
                case kBody:
                  ReadBody(operation);
                  break;
                case kCells:
                  ReadCells(operation);
                  break;
                case kNamed:
                  ReadNamed(operation);
                  break;
                case kObjects:
                  ReadObjects(operation);
                  break;
                case kJournal:
                  ReadJournal(operation);
                  break;
                default:
                  ReadBoundaries(operation);
              }
              Next();
            });
    const TextPosition& start = operation.position;
    if (!(seen & (1u << kBody))) Fail(start, "missing key \"body\"");
    if (!(seen & (1u << kUuid))) Fail(start, "missing key \"uuid\"");
    std::string why;
    if (!TEVUuid::Parse(operation.uuidText, operation.uuid, &why))
      Fail(uuidPosition, "bad UUID " + Quoted(operation.uuidText) + ": " + why);
    if (!(seen & (1u << kCells))) Fail(start, "missing key \"cells\"");
    if (!(seen & (1u << kNamed))) {
      operation.allNamed = true;
    }
    for (const RawReference& named : _deferredNamed) AddNamed(operation, named.text, named.position);
    for (const RawBoundary& boundary : _deferredBoundaries) AddBoundary(operation, boundary);
    CheckLoopsClosed(operation);
    if (!(seen & (1u << kJournal))) Fail(start, "missing key \"journal\"");
    _objectsSeen = true;  // every object is known now
    for (std::size_t e = 0; e < _deferred.size(); ++e) {
      _entry = operation.journal.size();
      ResolveEntry(operation, _deferred[e], operation.journal.emplace_back());
    }
    _entry.reset();
    _bodies.Insert(iIndex);
    _inOperation = false;
    _deferred.clear();
    _deferredNamed.clear();
    std::vector<bool>().swap(_named);
    std::vector<RawBoundary>().swap(_deferredBoundaries);
    std::vector<std::uint32_t>().swap(_boundaryOf);
    std::vector<TextPosition>().swap(_groupPositions);
    Next();
  }

  void ReadBody(Operation& oOperation) {
    Identifier("the result body's name");
    const std::size_t earlier = _bodies.Find(_string);
    if (earlier != std::string::npos)
      Fail(_start,
           "body " + Quoted(_string) + " is already the result of operation " + std::to_string(earlier + 1));
    oOperation.body = _string;
    _body = _string;
  }

  void ReadCells(Operation& ioOperation) {
    RequireValue();
    if (_token != Token::kBeginObject)
      Fail(_start,
           "expected the cells, an object of \"volumes\", \"faces\", \"edges\" and \"vertices\", found " +
               Kind());
    IdTable& ids = _ids.back();
    // Objects listed before the cells are moved after them once the cells are known.
    const std::size_t objectsBefore = ioOperation.idEnds.size();
    std::array<std::size_t, 4> groupBegin{};
    std::array<std::size_t, 4> groupEnd{};
    bool inOrder = objectsBefore == 0;
    int lastGroup = -1;
    unsigned groups = 0;
    Members(groups, {"volumes", "faces", "edges", "vertices"}, [&](int iGroup, const TextPosition&) {
      Array("an array of cell ids");
      if (iGroup < lastGroup) inOrder = false;
      lastGroup = iGroup;
      groupBegin[static_cast<std::size_t>(iGroup)] = ioOperation.idEnds.size();
      Elements([&](std::size_t) {
        Identifier("a cell id");
        AppendId(ioOperation);
        const TextPosition at = _start;
        Next();
        if (ids.Insert(static_cast<std::uint32_t>(ioOperation.idEnds.size() - 1)))
          Fail(at,
               "duplicate cell or object id " + Quoted(ioOperation.ElementId(ioOperation.idEnds.size() - 1)));
      });
      groupEnd[static_cast<std::size_t>(iGroup)] = ioOperation.idEnds.size();
      Next();
    });
    ioOperation.cellCount = static_cast<std::uint32_t>(ioOperation.idEnds.size() - objectsBefore);
    std::uint32_t end = 0;
    for (std::size_t g = 0; g < 4; ++g) {
      end += static_cast<std::uint32_t>(groupEnd[g] - groupBegin[g]);
      ioOperation.groupEnds[g] = end;
    }
    // Cells are made volumes first, then faces, edges and vertices, whatever order the groups came in.
    if (!inOrder) {
      std::string chars;
      std::vector<std::uint32_t> ends;
      chars.reserve(ioOperation.idChars.size());
      ends.reserve(ioOperation.idEnds.size());
      const auto move = [&](std::size_t iBegin, std::size_t iEnd) {
        for (std::size_t e = iBegin; e < iEnd; ++e) {
          chars += ioOperation.ElementId(e);
          ends.push_back(static_cast<std::uint32_t>(chars.size()));
        }
      };
      for (std::size_t g = 0; g < 4; ++g) move(groupBegin[g], groupEnd[g]);
      move(0, objectsBefore);
      ioOperation.idChars = std::move(chars);
      ioOperation.idEnds = std::move(ends);
      if (ids.Rebuild()) throw std::logic_error("ids checked as they were read");
    }
    _cellsDone = true;
  }

  // The current string token as the operation's next element id.
  void AppendId(Operation& ioOperation) {
    if (_string.size() > UINT32_MAX - ioOperation.idChars.size())
      Fail(_start, "the operation's ids take more than 4 GiB");
    ioOperation.idChars += _string;
    ioOperation.idEnds.push_back(static_cast<std::uint32_t>(ioOperation.idChars.size()));
  }

  void ReadObjects(Operation& ioOperation) {
    Array("an array of object ids");
    IdTable& ids = _ids.back();
    Elements([&](std::size_t) {
      Identifier("an object id");
      AppendId(ioOperation);
      const TextPosition at = _start;
      Next();
      if (ids.Insert(static_cast<std::uint32_t>(ioOperation.idEnds.size() - 1)))
        Fail(at,
             "duplicate cell or object id " + Quoted(ioOperation.ElementId(ioOperation.idEnds.size() - 1)));
    });
    _objectsSeen = true;
  }

  void ReadNamed(Operation& ioOperation) {
    Array("an array of cell ids");
    Elements([&](std::size_t) {
      Identifier("a cell id");
      if (_cellsDone) {
        AddNamed(ioOperation, _string, _start);
      } else {
        _deferredNamed.push_back({_string, 0, _start});
      }
      Next();
    });
  }

  void AddNamed(Operation& ioOperation, const std::string& iId, const TextPosition& iPosition) {
    if (_named.size() != ioOperation.CellCount()) _named.assign(ioOperation.CellCount(), false);
    const std::size_t element = _ids.back().Find(iId);
    if (element == std::string::npos || !ioOperation.IsCell(element))
      Fail(iPosition, Quoted(iId) + " is not a cell of this operation's result");
    if (_named[element]) Fail(iPosition, "cell " + Quoted(iId) + " is listed twice");
    _named[element] = true;
    ioOperation.named.push_back(static_cast<std::uint32_t>(element));
  }

  void ReadJournal(Operation& ioOperation) {
    Array("the journal, an array");
    _itemNamed.clear();
    Elements([&](std::size_t iEntry) {
      _entry = iEntry;
      ReadEntry(_raw);
      // Resolved now when everything it may refer to is known; an unknown element of the own result
      // may still be an object listed after the journal.
      if (!_deferring && _cellsDone && !_body.empty()) {
        JournalEntry& entry = ioOperation.journal.emplace_back();
        if (ResolveEntry(ioOperation, _raw, entry)) return;
        ioOperation.journal.pop_back();
        _deferring = true;
      }
      _deferred.push_back(_raw);
    });
    _entry.reset();
  }

  // --- Boundaries: an object whose keys are cell ids, each member resolved as soon as the cells are
  // known (held until the operation's end otherwise). Loops are checked for closure at the end, when
  // every edge's vertices are known.

  void ReadBoundaries(Operation& ioOperation) {
    RequireValue();
    if (_token != Token::kBeginObject)
      Fail(_start, "expected the boundaries, an object of cell ids, found " + Kind());
    Next();
    if (_token == Token::kEndObject) return;
    for (;;) {
      if (_token != Token::kString) SyntaxError("object key", "string literal");
      if (!IsIdentifier(_string))
        Fail(_start,
             "boundaries: expected a cell id of letters, digits, '_' and '-', found " + Quoted(_string));
      _rawBoundary.cell = _string;
      _rawBoundary.position = _start;
      Next();
      if (_token != Token::kColon) SyntaxError("object separator", "':'");
      Next();
      ReadBoundaryValue(_rawBoundary);
      if (_cellsDone) {
        AddBoundary(ioOperation, _rawBoundary);
      } else {
        _deferredBoundaries.push_back(_rawBoundary);
        _deferredBoundaries.back().references.resize(_rawBoundary.referenceCount);
      }
      if (_token == Token::kComma) {
        Next();
        continue;
      }
      if (_token == Token::kEndObject) return;
      SyntaxError("object", "'}'");
    }
  }

  // A list of ids, or of lists of ids; whether it suits the cell's kind is judged when resolved. Reads
  // up to the token after the value.
  void ReadBoundaryValue(RawBoundary& oBoundary) {
    oBoundary.items.clear();
    oBoundary.referenceCount = 0;
    const auto id = [&] {
      Identifier("a cell id");
      if (oBoundary.referenceCount == oBoundary.references.size()) oBoundary.references.emplace_back();
      oBoundary.references[oBoundary.referenceCount].text.assign(_string);
      oBoundary.references[oBoundary.referenceCount].position = _start;
      ++oBoundary.referenceCount;
      Next();
    };
    Array("a boundary, an array of cell ids or of arrays of cell ids");
    Elements([&](std::size_t) {
      RequireValue();
      RawBoundaryItem& item = oBoundary.items.emplace_back();
      item.position = _start;
      if (_token != Token::kBeginArray) {
        item.count = 1;
        id();
        return;
      }
      item.group = true;
      Elements([&](std::size_t) {
        ++oBoundary.items.back().count;
        id();
      });
      Next();
    });
    Next();
  }

  // The element of a boundary's id; fails unless it is a cell of the operation.
  std::size_t BoundaryCell(const Operation& iOperation, const RawReference& iReference,
                           const std::string& iWhat) {
    const std::size_t element = _ids.back().Find(iReference.text);
    if (element == std::string::npos || !iOperation.IsCell(element))
      Fail(iReference.position,
           iWhat + "unknown cell " + Quoted(iReference.text) + ": not a cell of this operation's result");
    return element;
  }

  void AddBoundary(Operation& ioOperation, const RawBoundary& iRaw) {
    const std::string& cellId = iRaw.cell;
    const std::size_t cell = BoundaryCell(ioOperation, {cellId, 0, iRaw.position}, "boundaries: ");
    const int dimension = ioOperation.CellDimension(cell);
    if (dimension == 0)
      Fail(iRaw.position, "boundaries: " + Quoted(cellId) + " is a vertex: a vertex has no boundary");
    if (_boundaryOf.size() != ioOperation.CellCount()) _boundaryOf.assign(ioOperation.CellCount(), 0);
    if (_boundaryOf[cell] != 0) Fail(iRaw.position, "boundaries: cell " + Quoted(cellId) + " is given twice");
    const std::string what = "boundary of " + Quoted(cellId) + ": ";
    const char* const groupName = dimension == 3 ? "shell" : "loop";
    CellBoundary boundary{static_cast<std::uint32_t>(cell),
                          static_cast<std::uint32_t>(ioOperation.boundaryGroupSizes.size()), 0,
                          static_cast<std::uint32_t>(ioOperation.boundaryCells.size())};
    std::size_t next = 0;  // the next of iRaw.references
    const auto listed = [&](const RawReference& iReference) {
      const std::size_t element = BoundaryCell(ioOperation, iReference, what);
      const int kind = ioOperation.CellDimension(element);
      if (kind != dimension - 1)
        Fail(iReference.position, what + Quoted(iReference.text) + " is " + KindName(kind) + ", but " +
                                      KindName(dimension) + "'s boundary lists " +
                                      (dimension == 3   ? "faces"
                                       : dimension == 2 ? "edges"
                                                        : "vertices"));
      ioOperation.boundaryCells.push_back(static_cast<std::uint32_t>(element));
    };
    if (dimension == 1) {
      for (const RawBoundaryItem& item : iRaw.items)
        if (item.group)
          Fail(item.position, what +
                                  "expected a vertex id, found an array: an edge's boundary is a list "
                                  "of 0 to 2 vertex ids");
      if (iRaw.items.size() > 2)
        Fail(iRaw.items[2].position,
             what + "an edge has at most two vertices, found " + std::to_string(iRaw.items.size()));
      for (std::size_t v = 0; v < iRaw.items.size(); ++v) listed(iRaw.references[v]);
      if (iRaw.items.size() == 2 && iRaw.references[0].text == iRaw.references[1].text)
        Fail(iRaw.items[1].position, what + "vertex " + Quoted(iRaw.references[1].text) +
                                         " is listed twice (an edge whose ends meet lists its vertex once)");
      ioOperation.boundaryGroupSizes.push_back(static_cast<std::uint32_t>(iRaw.items.size()));
      _groupPositions.push_back(iRaw.position);
      boundary.groupCount = 1;
    } else {
      for (const RawBoundaryItem& item : iRaw.items) {
        ++boundary.groupCount;
        if (!item.group)
          Fail(item.position, what + "expected a " + groupName + ", an array of " +
                                  (dimension == 3 ? "face" : "edge") + " ids, found a string");
        if (item.count == 0)
          Fail(item.position, what + groupName + " " + std::to_string(boundary.groupCount) + " is empty");
        for (std::size_t r = 0; r < item.count; ++r) listed(iRaw.references[next++]);
        ioOperation.boundaryGroupSizes.push_back(static_cast<std::uint32_t>(item.count));
        _groupPositions.push_back(item.position);
      }
    }
    _boundaryOf[cell] = static_cast<std::uint32_t>(ioOperation.boundaries.size() + 1);
    ioOperation.boundaries.push_back(boundary);
  }

  // Every face's loops close where the vertices of their edges are known: cyclically, each edge shares
  // a vertex with the next (a loop of one edge: the edge's ends meet).
  void CheckLoopsClosed(const Operation& iOperation) const {
    if (iOperation.boundaries.empty()) return;
    const auto vertices = [&](std::uint32_t iEdge) -> std::span<const std::uint32_t> {
      const std::uint32_t at = _boundaryOf[iEdge];
      if (at == 0) return {};
      const CellBoundary& boundary = iOperation.boundaries[at - 1];
      return {iOperation.boundaryCells.data() + boundary.firstCell,
              iOperation.boundaryGroupSizes[boundary.firstGroup]};
    };
    const auto known = [&](std::uint32_t iEdge) { return _boundaryOf[iEdge] != 0; };
    for (const CellBoundary& boundary : iOperation.boundaries) {
      if (iOperation.CellDimension(boundary.cell) != 2) continue;
      std::size_t first = boundary.firstCell;
      for (std::uint32_t g = 0; g < boundary.groupCount; ++g) {
        const std::uint32_t size = iOperation.boundaryGroupSizes[boundary.firstGroup + g];
        for (std::uint32_t e = 0; e < size; ++e) {
          const std::uint32_t a = iOperation.boundaryCells[first + e];
          const std::uint32_t b = iOperation.boundaryCells[first + (e + 1) % size];
          if (!known(a) || !known(b)) continue;
          const std::span<const std::uint32_t> va = vertices(a);
          const std::span<const std::uint32_t> vb = vertices(b);
          bool meet = false;
          if (size == 1) {
            meet = va.size() < 2;  // a closed edge, with one vertex or none
          } else {
            for (const std::uint32_t v : va) meet = meet || std::find(vb.begin(), vb.end(), v) != vb.end();
          }
          if (meet) continue;
          std::string text = "boundary of " + Quoted(iOperation.ElementId(boundary.cell)) + ": loop " +
                             std::to_string(g + 1) + " is not closed: ";
          text += size == 1 ? "its one edge " + Quoted(iOperation.ElementId(a)) + " has two vertices"
                            : "edges " + Quoted(iOperation.ElementId(a)) + " and " +
                                  Quoted(iOperation.ElementId(b)) + " share no vertex";
          Fail(_groupPositions[boundary.firstGroup + g], text);
        }
        first += size;
      }
    }
  }

  enum EntryKey { kType, kInputs, kOutputs, kText };

  void ReadEntry(RawEntry& oEntry) {
    RequireValue();
    oEntry.position = _start;
    oEntry.isNull = _token == Token::kNull;
    oEntry.hasText = false;
    oEntry.inputCount = 0;
    oEntry.outputCount = 0;
    if (oEntry.isNull) {
      Next();
      return;
    }
    if (_token != Token::kBeginObject)
      Fail(_start, "expected a journal item, an object, or null, found " + Kind());
    unsigned seen = 0;
    Members(seen, {"type", "inputs", "outputs", "text"}, [&](int iKey, const TextPosition&) {
      switch (iKey) {
        case kType:
          RequireValue();
          if (_token == Token::kString) {
            oEntry.type = ItemTypeOfName(_string);
            if (oEntry.type == 0)
              Fail(_start, "unknown item type " + Quoted(_string) +
                               " (expected create, keep, modify, merge or an integer)");
          } else if (_token == Token::kNumber && _integer && _intValue >= INT32_MIN &&
                     _intValue <= INT32_MAX) {
            oEntry.type = static_cast<int>(_intValue);
          } else {
            Fail(_start,
                 "expected an item type, an integer or create, keep, modify, merge, found " + Shown());
          }
          Next();
          break;
        case kText:
          String("the item's text");
          if (_string.find('\0') != std::string::npos) Fail(_start, "the item's text holds a NUL character");
          oEntry.hasText = true;
          oEntry.text.assign(_string);
          Next();
          break;
        default:
          ReadReferences(iKey == kInputs ? oEntry.inputs : oEntry.outputs,
                         iKey == kInputs ? oEntry.inputCount : oEntry.outputCount);
      }
    });
    if (!(seen & (1u << kType))) Fail(oEntry.position, "missing key \"type\"");
    Next();
  }

  void ReadReferences(std::vector<RawReference>& ioReferences, std::size_t& oCount) {
    Array("an array of references Body.id");
    Elements([&](std::size_t) {
      String("a reference Body.id");
      const std::size_t dot = _string.find('.');
      const std::string_view text = _string;
      if (dot == std::string::npos || !IsIdentifier(text.substr(0, dot)) ||
          !IsIdentifier(text.substr(dot + 1)))
        Fail(_start, "expected a reference Body.id, found " + Quoted(_string));
      if (oCount == ioReferences.size()) ioReferences.emplace_back();
      ioReferences[oCount].text.assign(_string);
      ioReferences[oCount].dot = dot;
      ioReferences[oCount].position = _start;
      ++oCount;
      Next();
    });
    Next();
  }

  // The entry's item with its references resolved, into oEntry. False, with nothing changed, when a
  // reference to the own result is unknown while objects may still follow.
  bool ResolveEntry(Operation& ioOperation, const RawEntry& iRaw, JournalEntry& oEntry) {
    oEntry.position = iRaw.position;
    if (iRaw.isNull) return true;
    if (_itemNamed.size() != ioOperation.ElementCount()) _itemNamed.resize(ioOperation.ElementCount(), false);
    const std::size_t first = ioOperation.references.size();
    if (iRaw.inputCount + iRaw.outputCount > UINT32_MAX - first)
      Fail(iRaw.position, "the operation's journal holds more than 4294967295 references");
    if (!Resolve(ioOperation, iRaw.inputs, iRaw.inputCount, true) ||
        !Resolve(ioOperation, iRaw.outputs, iRaw.outputCount, false)) {
      ioOperation.references.resize(first);
      return false;
    }
    oEntry.isItem = true;
    oEntry.type = iRaw.type;
    oEntry.firstReference = static_cast<std::uint32_t>(first);
    oEntry.inputCount = static_cast<std::uint32_t>(iRaw.inputCount);
    oEntry.outputCount = static_cast<std::uint32_t>(iRaw.outputCount);
    if (iRaw.hasText) {
      if (iRaw.text.size() >= UINT32_MAX - ioOperation.texts.size())
        Fail(iRaw.position, "the operation's item texts take more than 4 GiB");
      oEntry.hasText = true;
      oEntry.text = static_cast<std::uint32_t>(ioOperation.texts.size());
      ioOperation.texts.append(iRaw.text).push_back('\0');
    }
    if (NamesCells(oEntry.type))
      for (const ElementRef& output : ioOperation.Outputs(oEntry)) _itemNamed[output.element] = true;
    return true;
  }

  bool Resolve(Operation& ioOperation, const std::vector<RawReference>& iReferences, std::size_t iCount,
               bool iInputs) {
    for (std::size_t r = 0; r < iCount; ++r) {
      const RawReference& reference = iReferences[r];
      const std::string& text = reference.text;
      const std::size_t dot = reference.dot;
      const std::string_view body = std::string_view(text).substr(0, dot);
      const std::string_view id = std::string_view(text).substr(dot + 1);
      std::size_t operation = _current;
      if (body != _body) {
        const std::size_t earlier = _bodies.Find(body);
        if (earlier == std::string::npos)
          Fail(reference.position, "unknown reference " + Quoted(text) +
                                       ": no earlier operation has a result body " + Quoted(body));
        if (!iInputs)
          Fail(reference.position,
               "output " + Quoted(text) + " is not in this operation's result " + Quoted(_body));
        operation = earlier;
      }
      const std::size_t element = _ids[operation].Find(id);
      if (element == std::string::npos) {
        if (operation == _current && !_objectsSeen) return false;
        Fail(reference.position, "unknown reference " + Quoted(text) + ": body " + Quoted(body) +
                                     " has no cell or object " + Quoted(id));
      }
      if (iInputs && operation == _current && ioOperation.IsCell(element) && !_itemNamed[element])
        Fail(reference.position,
             "unknown reference " + Quoted(text) +
                 ": a cell of this operation's own result is an input only after an earlier item named it");
      ioOperation.references.push_back(
          {static_cast<std::uint32_t>(operation), static_cast<std::uint32_t>(element)});
    }
    return true;
  }

  Input& _in;
  const std::string& _source;

  Token _token = Token::kEnd;
  TextPosition _start;  // where the current token starts
  std::string _string;  // the current string token's content
  std::string _number;  // the current number token's text
  bool _integer = false;
  long long _intValue = 0;

  std::size_t _current = 0;
  bool _inOperation = false;
  std::string _body;
  std::optional<std::size_t> _entry;
  bool _cellsDone = false;
  bool _objectsSeen = false;
  bool _deferring = false;
  RawEntry _raw;
  std::vector<RawEntry> _deferred;
  std::vector<RawReference> _deferredNamed;
  std::vector<bool> _named;      // the operation's cells listed in "named"
  std::vector<bool> _itemNamed;  // the operation's elements that an item named so far
  RawBoundary _rawBoundary;
  std::vector<RawBoundary> _deferredBoundaries;
  std::vector<std::uint32_t> _boundaryOf;     // per cell: 1 + its position in boundaries, or 0
  std::vector<TextPosition> _groupPositions;  // where each of boundaryGroupSizes was written
  History _history;                           // what was read so far
  BodyTable _bodies;                          // of _history's operations
  std::vector<IdTable> _ids;
};

}  // namespace

std::size_t History::CellCount() const {
  std::size_t count = 0;
  for (const Operation& operation : operations) count += operation.CellCount();
  return count;
}

History ParseHistory(std::string_view iText, const std::string& iSource) {
  Input input(iText);
  return Reader(input, iSource).Read();
}

History LoadHistoryFile(const std::string& iPath) {
  // Any file that reads as a stream will do: a regular file, a pipe, a device, the standard input.
  const bool standardInput = iPath == "-";
  const std::string source = standardInput ? "<stdin>" : iPath;
  const int descriptor = standardInput ? STDIN_FILENO : ::open(iPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw HistoryError(iPath + ": cannot open the history: " + std::strerror(errno));
  struct Close {
    int descriptor;
    bool owned;
    ~Close() {
      if (owned) ::close(descriptor);
    }
  } close{descriptor, !standardInput};
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode))
    throw HistoryError(source + ": is a folder, not a history");
  Input input(descriptor, source);
  return Reader(input, source).Read();
}

std::string Where(const History& iHistory, const TextPosition& iPosition) {
  return iHistory.source + ":" + std::to_string(iPosition.line) + ":" + std::to_string(iPosition.column) +
         ": ";
}

int ItemTypeOfName(std::string_view iName) {
  if (iName == "create") return kTEVNUVItemCreate;
  if (iName == "keep") return kTEVNUVItemKeep;
  if (iName == "modify") return kTEVNUVItemModify;
  if (iName == "merge") return kTEVNUVItemMerge;
  return 0;
}

const char* NameOfItemType(int iType) {
  switch (iType) {
    case kTEVNUVItemCreate:
      return "create";
    case kTEVNUVItemKeep:
      return "keep";
    case kTEVNUVItemModify:
      return "modify";
    case kTEVNUVItemMerge:
      return "merge";
    default:
      return nullptr;
  }
}

}  // namespace tevgn
