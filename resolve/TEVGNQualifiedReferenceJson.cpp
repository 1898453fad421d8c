// The JSON form of a qualified reference: its writer, and a strict reader of its own. The reader knows
// the form's shape and reads nothing else: it walks the text once, builds the reference as it goes, and
// stops at the first thing wrong with the byte where it is.
#include <algorithm>
#include <limits>

#include "TEVGNQualifiedReference.h"
#include "names/TEVGNFail.h"

namespace {

using Role = TEVGNQualifiedReference::Role;
using JsonMember = TEVGNQualifiedReference::JsonMember;

// Indexed by the kind's value, 0 to 3. KindName reads it one way and ReadForm the other, so the
// order is part of the format.
constexpr const char* kKindNames[] = {"vertex", "edge", "face", "volume"};
// By the role's value less one.
constexpr const char* kRoleNames[] = {"outer_loop", "inner_loop", "adjacent_faces", "faces",
                                      "edges",      "vertices",   "shell"};
// A caller's own members may not use these keys: WriteJson refuses such a key, and ReadForm looks
// here before it looks at the caller's.
constexpr std::string_view kReferenceKeys[] = {"version", "kind",          "name",
                                               "strong",  "neighbourhood", "record"};

// Why the reader refused, as the trace codes of ReadJson.
enum Refusal : int {
  // ReadJson maps each value to a failure point of the same number; a new value needs a case in
  // its switch, or it is reported as 1000.
  kTooLarge = 100,
  kNotJson = 200,
  kWrongType = 300,
  kOutOfRange = 400,
  kTwice = 500,
  kUnknown = 600,
  kMissing = 700,
  kNoSuchValue = 800,
  kRecordRefused = 900,
  // Has no case of its own in ReadJson's switch: the default returns it.
  kDisagrees = 1000,
};

// The length of the well-formed UTF-8 sequence that starts the text (1 to 4), or 0 when its first byte
// starts none: no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t Utf8Length(std::string_view iText) {
  if (iText.empty()) return 0;
  const auto byte = [&](std::size_t iAt) { return static_cast<unsigned char>(iText[iAt]); };
  // False also when the text ends before that byte, so a sequence cut short counts as malformed.
  const auto within = [&](std::size_t iAt, unsigned iLow, unsigned iHigh) {
    return iAt < iText.size() && byte(iAt) >= iLow && byte(iAt) <= iHigh;
  };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
  if (lead >= 0xC2 && lead <= 0xDF) return within(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
    // encode a surrogate, D800 to DFFF.
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return within(1, low, high) && within(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
    // U+10FFFF. Leads from F5 up fall through to 0.
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return within(1, low, high) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// Steps from sequence to sequence, so a stray continuation byte is found where a lead byte should
// be. An empty text is well formed.
bool WellFormed(std::string_view iText) {
  for (std::size_t at = 0; at < iText.size();) {
    const std::size_t length = Utf8Length(iText.substr(at));
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// The same rule as the binary record's, so a name that passes here is not refused there.
bool ValidString(std::string_view iText) {
  return !iText.empty() && iText.find('\0') == std::string_view::npos;
}

// ---------------------------------------------------------------------------------------------------
// The writer.

void AppendQuoted(std::string& ioText, std::string_view iText) {
  static constexpr char kHex[] = "0123456789abcdef";
  ioText += '"';
  for (std::size_t at = 0; at < iText.size();) {
    const auto byte = static_cast<unsigned char>(iText[at]);
    if (byte >= 0x80) {
      const std::size_t length = Utf8Length(iText.substr(at));
      // Names do not get here, as WriteJson refuses malformed ones first. The keys and texts of
      // the caller's own members are not checked there, so their bad bytes are replaced here.
      if (length == 0) {
        ioText += "\xEF\xBF\xBD";  // U+FFFD for the byte that starts no sequence
        // Moves on by one byte only, so that a good character right after the bad byte is kept.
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
      default:
        if (byte < 0x20) {
          const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
          ioText.append(escape, sizeof escape);
        } else {
          ioText += static_cast<char>(byte);
        }
    }
  }
  ioText += '"';
}

// The layout: one member or element per line, two spaces per level.
class Layout {
 public:
  explicit Layout(std::string& ioText) : _text(ioText) {}
  // One _first flag serves all levels: a container opens after Key or Next has cleared the flag
  // for its parent, and Close leaves it cleared again.
  void Open(char iBracket) {
    _text += iBracket;
    ++_depth;
    _first = true;
  }
  // The depth drops first, so that the bracket lines up with the line that opened it. If _first is
  // still set, the container is empty and prints as [] or {} on one line.
  void Close(char iBracket) {
    --_depth;
    if (!_first) Line();
    _text += iBracket;
    _first = false;
  }
  // Before each member or element: the comma after the one before, and its line.
  void Next() {
    if (!_first) _text += ',';
    _first = false;
    Line();
  }
  // Leaves the text right after the colon. The value goes on the same line, either appended
  // directly by WriteJson or through Open or Strings.
  void Key(std::string_view iKey) {
    Next();
    AppendQuoted(_text, iKey);
    _text += ": ";
  }
  void Strings(const std::vector<std::string>& iStrings) {
    Open('[');
    for (const std::string& text : iStrings) {
      Next();
      AppendQuoted(_text, text);
    }
    Close(']');
  }
  std::string& Text() { return _text; }

 private:
  void Line() {
    _text += '\n';
    _text.append(2 * _depth, ' ');
  }
  std::string& _text;
  // The number of containers open now. Open and Close must pair up, as this is unsigned and would
  // wrap below zero.
  std::size_t _depth = 0;
  bool _first = true;
};

// ---------------------------------------------------------------------------------------------------
// The reader.

class Reader {
 public:
  // Keeps a view, so the text must outlive the reader.
  explicit Reader(std::string_view iText) : _text(iText) {}

  // These three are set together by Fail, and mean something once a method has returned false.
  int code = 0;
  std::size_t errorAt = 0;
  std::string error;

  // Returns false so that a caller can refuse and leave in one statement. A later call would
  // overwrite the earlier refusal, so a false result must be passed straight up without another
  // Fail.
  bool Fail(int iCode, std::size_t iAt, std::string iWhat) {
    code = iCode;
    errorAt = iAt;
    error = std::move(iWhat);
    return false;
  }

  std::size_t Offset() const { return _at; }
  bool AtEnd() const { return _at >= _text.size(); }
  // Gives '\0' at the end, which matches none of the characters that the grammar looks for;
  // callers can compare without testing AtEnd first.
  char Peek() const { return AtEnd() ? '\0' : _text[_at]; }
  void Space() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++_at;
  }

  // What the value that starts here is, in words, for a refusal of its type.
  std::string Found() const {
    if (AtEnd()) return "the end of the text";
    // Judges by the first byte alone: "truth" also counts as true or false here, and Bool sorts
    // that out.
    switch (Peek()) {
      case '{':
        return "an object";
      case '[':
        return "an array";
      case '"':
        return "a string";
      case 't':
      case 'f':
        return "true or false";
      case 'n':
        return "null";
      default:
        if (IsNumber()) return "a number";
    }
    return "no JSON value";
  }
  // Refuses the value here: iWhat must be iExpected (not JSON at all when no value starts here).
  bool Expected(const std::string& iWhat, const char* iExpected) {
    // Tells a well-started value of another type from text that is no value: for "strong", a 1
    // gives kWrongType, while a } gives kNotJson.
    const std::string found = Found();
    return Fail(found == "no JSON value" || found == "the end of the text" ? kNotJson : kWrongType, _at,
                iWhat + " must be " + iExpected + ", not " + found);
  }
  // Refuses the value here unless it starts with iStart.
  bool Is(char iStart, const std::string& iWhat, const char* iExpected) {
    // Looks without moving: the reader stays on iStart, where Object, Array and String expect to
    // begin.
    return Peek() == iStart || Expected(iWhat, iExpected);
  }
  // A lone '-' passes too; Integer then refuses it for having no digits.
  bool IsNumber() const { return Peek() == '-' || (Peek() >= '0' && Peek() <= '9'); }

  // An object's members: iMember(key, keyAt) reads each value, the reader being on its first byte.
  template <class F>
  bool Object(F&& iMember) {
    // The caller has checked the bracket with Is, so it is stepped over unseen.
    ++_at;  // '{'
    Space();
    if (Peek() == '}') {
      ++_at;
      return true;
    }
    for (;;) {
      Space();
      if (Peek() != '"') return Fail(kNotJson, _at, "a member's key in quotes expected");
      const std::size_t keyAt = _at;
      std::string key;
      if (!String(key)) return false;
      Space();
      if (Peek() != ':') return Fail(kNotJson, _at, "':' expected after a member's key");
      ++_at;
      Space();
      // iMember must consume its whole value, and must have called Fail when it returns false.
      // Repeated and unknown keys are its business, since this loop keeps no list.
      if (!iMember(key, keyAt)) return false;
      Space();
      if (Peek() == '}') {
        ++_at;
        return true;
      }
      if (Peek() != ',') return Fail(kNotJson, _at, "',' or '}' expected after a member");
      ++_at;
      Space();
      // The key check at the top of the loop would refuse this as well, but would not name the
      // comma.
      if (Peek() == '}') return Fail(kNotJson, _at, "a comma before '}'");
    }
  }

  // An array's elements: iElement() reads each, the reader being on its first byte.
  template <class F>
  bool Array(F&& iElement) {
    ++_at;  // '['
    Space();
    if (Peek() == ']') {
      ++_at;
      return true;
    }
    for (;;) {
      Space();
      // As with a member, the element must be read whole, and a false result must come with its
      // refusal already recorded.
      if (!iElement()) return false;
      Space();
      if (Peek() == ']') {
        ++_at;
        return true;
      }
      if (Peek() != ',') return Fail(kNotJson, _at, "',' or ']' expected after an element");
      ++_at;
      Space();
      // Caught here because iElement would otherwise complain of a missing value at the bracket.
      if (Peek() == ']') return Fail(kNotJson, _at, "a comma before ']'");
    }
  }

  // A string, the reader being on its opening quote; escapes decoded, UTF-8 checked.
  bool String(std::string& oText) {
    // Remembers the opening quote, so that an unclosed string is reported there and not at the end
    // of the text.
    const std::size_t start = _at++;
    oText.clear();
    for (;;) {
      if (AtEnd()) return Fail(kNotJson, start, "a string without its closing quote");
      const auto byte = static_cast<unsigned char>(_text[_at]);
      if (byte == '"') {
        ++_at;
        return true;
      }
      // A raw line break or tab inside the quotes is refused; it has to be written as \n or \t.
      if (byte < 0x20) return Fail(kNotJson, _at, "a control character in a string (JSON escapes it)");
      if (byte >= 0x80) {
        const std::size_t length = Utf8Length(_text.substr(_at));
        if (length == 0) return Fail(kNotJson, _at, "a byte that is not UTF-8");
        oText.append(_text.data() + _at, length);
        _at += length;
        continue;
      }
      if (byte != '\\') {
        oText += static_cast<char>(byte);
        ++_at;
        continue;
      }
      // The position of the backslash, named by all refusals of the escape, however far the cursor
      // has gone since.
      const std::size_t escape = _at++;
      if (AtEnd()) return Fail(kNotJson, escape, "an escape cut short");
      const char c = _text[_at++];
      switch (c) {
        case '"':
        case '\\':
        case '/':
          oText += c;
          break;
        case 'b':
          oText += '\b';
          break;
        case 'f':
          oText += '\f';
          break;
        case 'n':
          oText += '\n';
          break;
        case 'r':
          oText += '\r';
          break;
        case 't':
          oText += '\t';
          break;
        case 'u': {
          std::uint32_t point = 0;
          if (!Hex4(point)) return Fail(kNotJson, escape, "a \\u escape without four hex digits");
          // Low surrogates are tested first, because one is valid only as the second half of a
          // pair, which the branch below consumes itself.
          if (point >= 0xDC00 && point <= 0xDFFF)
            return Fail(kNotJson, escape, "a \\u escape of a lone low surrogate");
          if (point >= 0xD800 && point <= 0xDBFF) {
            std::uint32_t low = 0;
            if (_text.substr(_at, 2) != "\\u" || (_at += 2, !Hex4(low)) || low < 0xDC00 || low > 0xDFFF)
              return Fail(kNotJson, escape, "a \\u escape of a high surrogate without its low one");
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(oText, point);
          break;
        }
        default:
          return Fail(kNotJson, escape, std::string("an unknown escape \\") + c);
      }
    }
  }

  // An integer within [iLow, iHigh]: iWhat says what it is for.
  bool Integer(std::int64_t& oValue, std::int64_t iLow, std::int64_t iHigh, const std::string& iWhat) {
    const std::size_t start = _at;
    const bool negative = Peek() == '-';
    if (negative) ++_at;
    if (AtEnd() || Peek() < '0' || Peek() > '9') return Fail(kNotJson, start, "a number without digits");
    // A single 0 is a number, and so is -0; 01 and -01 are refused, as JSON has no leading zeros.
    if (Peek() == '0' && _at + 1 < _text.size() && _text[_at + 1] >= '0' && _text[_at + 1] <= '9')
      return Fail(kNotJson, start, "a number with a leading zero");
    // The magnitude, stopped at the first digit that takes it past what an int64 holds.
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
    // Unsigned, because 2^63 must fit: it is the magnitude of the smallest int64.
    std::uint64_t magnitude = 0;
    bool beyond = false;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
      const auto digit = static_cast<std::uint64_t>(Peek() - '0');
      // Tests before multiplying, so nothing overflows. At 922337203685477580 a next digit 8 just
      // fits and gives 2^63, whereas for a 9 the bound is 922337203685477579 and the number is
      // beyond.
      if (magnitude > (kLimit - digit) / 10) beyond = true;
      if (!beyond) magnitude = magnitude * 10 + digit;
      // Moves on even when the number is beyond, so that the refusal can quote all its digits.
      ++_at;
    }
    // Comes before the range check: 1.5 has the wrong type, whatever range is asked for.
    if (Peek() == '.' || Peek() == 'e' || Peek() == 'E')
      return Fail(kWrongType, start, iWhat + " must be a whole number, without fraction or exponent");
    // 2^63 fits with a minus sign only; the largest positive int64 is one less.
    if (!negative && magnitude == kLimit) beyond = true;
    // The minimum is taken from numeric_limits because 2^63 has no positive int64 to negate. The 0
    // for a number beyond is a filler that the next test does not use.
    const std::int64_t value = beyond     ? 0
                               : negative ? (magnitude == kLimit ? std::numeric_limits<std::int64_t>::min()
                                                                 : -static_cast<std::int64_t>(magnitude))
                                          : static_cast<std::int64_t>(magnitude);
    if (beyond || value < iLow || value > iHigh)
      return Fail(kOutOfRange, start,
                  iWhat + " " + std::string(_text.substr(start, _at - start)) + " is out of range (" +
                      std::to_string(iLow) + " to " + std::to_string(iHigh) + ")");
    // Set on success alone; a refused number leaves the caller's value as it was.
    oValue = value;
    return true;
  }

  bool Bool(bool& oValue, const std::string& iWhat) {
    // Compares the letters and not what follows them: in "trueish" the value is read as true, and
    // Object then refuses the i where it expects a comma or a brace.
    if (_text.substr(_at, 4) == "true") {
      _at += 4;
      oValue = true;
    } else if (_text.substr(_at, 5) == "false") {
      _at += 5;
      oValue = false;
    } else if (Peek() == 't' || Peek() == 'f') {
      // A misspelt word gets its own message, since Expected would say "must be true or false, not
      // true or false".
      return Fail(kNotJson, _at, "neither true nor false");
    } else {
      return Expected(iWhat, "true or false");
    }
    return true;
  }

  // A list of strings, none empty or with a NUL; iNamed: a cell's name, which has at least one.
  bool Strings(std::vector<std::string>& oStrings, const std::string& iWhat, bool iNamed) {
    if (!Is('[', iWhat, "an array of strings")) return false;
    const std::size_t start = _at;
    oStrings.clear();
    const bool read = Array([&] {
      if (!Is('"', "a string of " + iWhat, "a string")) return false;
      // Taken before String moves the reader, so that an empty string or one with a NUL is
      // reported at its opening quote.
      const std::size_t at = _at;
      std::string text;
      if (!String(text)) return false;
      if (!ValidString(text))
        return Fail(kNoSuchValue, at,
                    (text.empty() ? "an empty string in " : "a string with a NUL in ") + iWhat);
      oStrings.push_back(std::move(text));
      return true;
    });
    // Tested only after a good read, as Fail would otherwise replace the refusal that stopped the
    // array.
    if (read && iNamed && oStrings.empty()) return Fail(kNoSuchValue, start, iWhat + " has no string");
    return read;
  }

 private:
  // Takes exactly four digits, in either case. On a bad digit the cursor has already moved, which
  // does no harm as the callers report the backslash.
  bool Hex4(std::uint32_t& oValue) {
    if (_text.size() - _at < 4) return false;
    oValue = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = _text[_at++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      oValue = oValue * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }
  // Expects a code point up to 0x10FFFF and no surrogate, which String has ensured. U+00E9 becomes
  // 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
  static void AppendUtf8(std::string& ioText, std::uint32_t iPoint) {
    if (iPoint < 0x80) {
      ioText += static_cast<char>(iPoint);
    } else if (iPoint < 0x800) {
      ioText += static_cast<char>(0xC0 | (iPoint >> 6));
      ioText += static_cast<char>(0x80 | (iPoint & 0x3F));
    } else if (iPoint < 0x10000) {
      ioText += static_cast<char>(0xE0 | (iPoint >> 12));
      ioText += static_cast<char>(0x80 | ((iPoint >> 6) & 0x3F));
      ioText += static_cast<char>(0x80 | (iPoint & 0x3F));
    } else {
      ioText += static_cast<char>(0xF0 | (iPoint >> 18));
      ioText += static_cast<char>(0x80 | ((iPoint >> 12) & 0x3F));
      ioText += static_cast<char>(0x80 | ((iPoint >> 6) & 0x3F));
      ioText += static_cast<char>(0x80 | (iPoint & 0x3F));
    }
  }

  std::string_view _text;
  std::size_t _at = 0;
};

// Takes both cases, though ToHex writes lower case: "0aFF" gives 0A FF. An empty text succeeds
// with no bytes, which Read then refuses as too short. On failure oBytes may hold the pairs read
// so far.
bool FromHex(std::string_view iText, std::vector<std::uint8_t>& oBytes) {
  oBytes.clear();
  if (iText.size() % 2 != 0) return false;
  oBytes.reserve(iText.size() / 2);  // in proportion to the text read
  const auto digit = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  for (std::size_t k = 0; k < iText.size(); k += 2) {
    const int high = digit(iText[k]);
    const int low = digit(iText[k + 1]);
    if (high < 0 || low < 0) return false;
    oBytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

std::string ToHex(const std::vector<std::uint8_t>& iBytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * iBytes.size());
  for (const std::uint8_t byte : iBytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

// Where each member of the reference starts in the text, for the refusals that come after the reading.
struct Places {
  // A member not seen stays at 0, so the later checks use a place only once that member is known
  // to be present; a missing member is reported at the object's brace.
  std::size_t object = 0, version = 0, kind = 0, name = 0, strong = 0, neighbourhood = 0, record = 0;
};

// Reads the form into oReference and oOwn; false with the reader's refusal.
bool ReadForm(Reader& ioIn, std::span<const std::string_view> iOwnKeys, TEVGNQualifiedReference& oReference,
              std::vector<JsonMember>& oOwn) {
  // Members may come in any order, so this works in two stages: the walk checks each value by
  // itself, then the checks that need several members follow. A refusal can leave oReference and
  // oOwn partly filled, and ReadJson deals with that.
  ioIn.Space();
  if (ioIn.AtEnd()) return ioIn.Fail(kNotJson, ioIn.Offset(), "no JSON text");
  if (!ioIn.Is('{', "a reference's JSON form", "an object")) return false;
  Places at;
  at.object = ioIn.Offset();
  std::vector<std::string_view> seen;  // no longer than the keys allowed: an unknown key stops the reader
  std::int64_t version = 0;
  bool hasVersion = false;
  std::string kind;
  std::string record;
  bool hasRecord = false;
  const bool read = ioIn.Object([&](const std::string& iKey, std::size_t iKeyAt) {
    const auto known = std::find(std::begin(kReferenceKeys), std::end(kReferenceKeys), iKey);
    const auto own = std::find(iOwnKeys.begin(), iOwnKeys.end(), iKey);
    // Views the key in the table or in iOwnKeys, not iKey: that string belongs to one turn of
    // Object's loop, and the views kept in seen would outlive it.
    std::string_view key;
    if (known != std::end(kReferenceKeys)) {
      key = *known;
    } else if (own != iOwnKeys.end()) {
      key = *own;
    } else {
      return ioIn.Fail(kUnknown, iKeyAt, "an unknown member \"" + iKey + "\"");
    }
    // Covers the reference's own keys and the caller's alike. Without it, a second "name" would
    // silently replace the first.
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
      return ioIn.Fail(kTwice, iKeyAt, "the member \"" + iKey + "\" a second time");
    seen.push_back(key);
    const std::string what = "\"" + iKey + "\"";
    const std::size_t valueAt = ioIn.Offset();
    if (known == std::end(kReferenceKeys)) {
      JsonMember member;
      member.key = iKey;
      // Kept with the member so that the caller can point at the value if it refuses it later.
      member.at = valueAt;
      if (ioIn.Peek() == '"') {
        if (!ioIn.String(member.text)) return false;
      } else if (ioIn.IsNumber()) {
        member.isNumber = true;
        if (!ioIn.Integer(member.number, std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max(), what))
          return false;
      } else {
        return ioIn.Expected(what, "a string or an integer");
      }
      oOwn.push_back(std::move(member));
      return true;
    }
    if (key == "version") {
      at.version = valueAt;
      hasVersion = true;
      if (!ioIn.IsNumber()) return ioIn.Expected(what, "a number");
      // The bounds are those of the record's 16-bit version field; whether the version is the one
      // known here is checked after the walk.
      return ioIn.Integer(version, 1, 65535, what);
    }
    if (key == "kind") {
      at.kind = valueAt;
      // Kept as text for now: an unknown kind is refused once all members have been read.
      return ioIn.Is('"', what, "a string") && ioIn.String(kind);
    }
    if (key == "name") {
      at.name = valueAt;
      return ioIn.Strings(oReference.name, what, true);
    }
    if (key == "strong") {
      at.strong = valueAt;
      return ioIn.Bool(oReference.strong, what);
    }
    if (key == "record") {
      at.record = valueAt;
      hasRecord = true;
      // Held back until the end, because the members that it must match may come after it.
      return ioIn.Is('"', what, "a string of hex digits") && ioIn.String(record);
    }
    // "neighbourhood": its groups.
    at.neighbourhood = valueAt;
    if (!ioIn.Is('[', what, "an array of groups")) return false;
    return ioIn.Array([&] {
      if (!ioIn.Is('{', "a group of \"neighbourhood\"", "an object")) return false;
      const std::size_t groupAt = ioIn.Offset();
      TEVGNQualifiedReference::Group group;
      bool hasRole = false;
      bool hasNames = false;
      const bool groupRead = ioIn.Object([&](const std::string& iGroupKey, std::size_t iGroupKeyAt) {
        // Picks the flag for this key; a null pointer means that a group has no such member.
        bool* has = iGroupKey == "role" ? &hasRole : iGroupKey == "names" ? &hasNames : nullptr;
        if (!has)
          return ioIn.Fail(kUnknown, iGroupKeyAt, "an unknown member \"" + iGroupKey + "\" in a group");
        if (*has)
          return ioIn.Fail(kTwice, iGroupKeyAt, "the member \"" + iGroupKey + "\" a second time in a group");
        *has = true;
        if (iGroupKey == "names") {
          if (!ioIn.Is('[', "\"names\"", "an array of neighbours")) return false;
          return ioIn.Array([&] {
            // Added before it is read, so that a neighbour written as [] still counts as one
            // without a name, just as the binary record keeps it.
            group.names.emplace_back();
            return ioIn.Strings(group.names.back(), "a neighbour's name", false);
          });
        }
        const std::size_t roleAt = ioIn.Offset();
        std::string role;
        if (!ioIn.Is('"', "\"role\"", "a string") || !ioIn.String(role)) return false;
        // The string_view makes the search compare characters; with a plain char pointer it would
        // compare addresses.
        const auto found = std::find(std::begin(kRoleNames), std::end(kRoleNames), std::string_view(role));
        if (found == std::end(kRoleNames))
          return ioIn.Fail(kNoSuchValue, roleAt, "an unknown role \"" + role + "\"");
        // The table starts at role 1: "adjacent_faces" is at index 2 and becomes role 3. RoleName
        // takes the one off again.
        group.role = static_cast<Role>(found - std::begin(kRoleNames) + 1);
        return true;
      });
      if (!groupRead) return false;
      // Checked once the group is closed, since its two members may come in either order. The
      // brace is named, as there is no better place for something absent.
      if (!hasRole) return ioIn.Fail(kMissing, groupAt, "a group without \"role\"");
      if (!hasNames) return ioIn.Fail(kMissing, groupAt, "a group without \"names\"");
      oReference.neighbourhood.push_back(std::move(group));
      return true;
    });
  });
  if (!read) return false;
  ioIn.Space();
  // Space after the object, such as the newline that WriteJson ends with, is accepted; anything
  // else is refused.
  if (!ioIn.AtEnd()) return ioIn.Fail(kNotJson, ioIn.Offset(), "text after the reference's JSON object");

  for (const std::string_view key : {"kind", "name", "strong", "neighbourhood"})
    if (std::find(seen.begin(), seen.end(), key) == seen.end())
      return ioIn.Fail(kMissing, at.object, "no \"" + std::string(key) + "\"");
  // Either will do, as a record holds its own version, which Read checks. With "version" alone
  // there is no checksum behind the members.
  if (!hasVersion && !hasRecord) return ioIn.Fail(kMissing, at.object, "neither \"version\" nor \"record\"");
  if (hasVersion && version != TEVGNQualifiedReference::kRecordVersion)
    return ioIn.Fail(kNoSuchValue, at.version, "an unknown reference version " + std::to_string(version));
  const auto kindFound = std::find(std::begin(kKindNames), std::end(kKindNames), std::string_view(kind));
  if (kindFound == std::end(kKindNames))
    return ioIn.Fail(kNoSuchValue, at.kind,
                     "an unknown kind \"" + kind + "\" (vertex, edge, face or volume)");
  // The position in the table is the kind's value: "face" gives 2.
  oReference.kind = static_cast<int>(kindFound - std::begin(kKindNames));
  if (!hasRecord) return true;

  // The record seals the members: it must read, and say what they say.
  std::vector<std::uint8_t> bytes;
  if (!FromHex(record, bytes))
    return ioIn.Fail(kRecordRefused, at.record, "the \"record\" is not hex (pairs of 0-9, a-f)");
  TEVGNQualifiedReference sealed;
  std::string why;
  // The reason already ends in "at byte N", which counts bytes of the decoded record; the added
  // words keep it apart from the offset in the JSON text.
  if (FAILED(TEVGNQualifiedReference::Read(bytes, sealed, why)))
    return ioIn.Fail(kRecordRefused, at.record, "the \"record\" is refused: " + why + " of the record");
  const auto disagrees = [&](const char* iKey, std::size_t iAt) {
    return ioIn.Fail(kDisagrees, iAt, "\"" + std::string(iKey) + "\" does not say what the record says");
  };
  // Versions need no comparison: Read accepts kRecordVersion alone, and a "version" member was
  // held to the same value above.
  if (sealed.kind != oReference.kind) return disagrees("kind", at.kind);
  // The order counts: the same strings in another order are another name.
  if (sealed.name != oReference.name) return disagrees("name", at.name);
  if (sealed.strong != oReference.strong) return disagrees("strong", at.strong);
  if (sealed.neighbourhood != oReference.neighbourhood) return disagrees("neighbourhood", at.neighbourhood);
  return true;
}

}  // namespace

// Gives null for a kind outside 0 to 3, so a caller with an unchecked kind must test the result.
const char* TEVGNQualifiedReference::KindName(int iKind) {
  return iKind >= 0 && iKind <= 3 ? kKindNames[iKind] : nullptr;
}

// The test for at least 1 comes first, as a role of 0 would make the index wrap.
const char* TEVGNQualifiedReference::RoleName(Role iRole) {
  const auto value = static_cast<std::size_t>(iRole);
  return value >= 1 && value <= std::size(kRoleNames) ? kRoleNames[value - 1] : nullptr;
}

HRESULT TEVGNQualifiedReference::WriteJson(std::string& oText, std::span<const JsonMember> iOwn) const {
  oText.clear();
  std::vector<std::uint8_t> record;
  // Also vouches for the kind and the roles, so KindName and RoleName below cannot give null. The
  // bytes are kept for the "record" member.
  if (FAILED(Write(record))) return TEVGNFail(100, "TEVGNQualifiedReference::WriteJson");
  // The binary record takes other bytes, but JSON text cannot carry them. Replacing them would
  // make the members disagree with the record when read back, so the reference is refused.
  bool utf8 = true;
  for (const std::string& text : name) utf8 = utf8 && WellFormed(text);
  for (const Group& group : neighbourhood)
    for (const std::vector<std::string>& neighbour : group.names)
      for (const std::string& text : neighbour) utf8 = utf8 && WellFormed(text);
  if (!utf8) return TEVGNFail(200, "TEVGNQualifiedReference::WriteJson");
  for (std::size_t k = 0; k < iOwn.size(); ++k) {
    const std::string& key = iOwn[k].key;
    // An empty key or one of the reference's own is refused, and so is a repeated one, which
    // ReadForm would refuse as given twice.
    bool clash = key.empty() || std::find(std::begin(kReferenceKeys), std::end(kReferenceKeys), key) !=
                                    std::end(kReferenceKeys);
    // Looking at the earlier keys is enough, as each pair is met when its later key comes up.
    for (std::size_t j = 0; j < k; ++j) clash = clash || iOwn[j].key == key;
    if (clash) return TEVGNFail(300, "TEVGNQualifiedReference::WriteJson");
  }

  // Holds a reference to oText, so the values appended straight to oText below land right after
  // the key that Layout has just written.
  Layout out(oText);
  out.Open('{');
  // The caller's members go first, in the order given; reading does not depend on that order.
  for (const JsonMember& member : iOwn) {
    out.Key(member.key);
    if (member.isNumber) {
      oText += std::to_string(member.number);
    } else {
      AppendQuoted(oText, member.text);
    }
  }
  out.Key("version");
  oText += std::to_string(kRecordVersion);
  out.Key("kind");
  AppendQuoted(oText, KindName(kind));
  out.Key("name");
  out.Strings(name);
  out.Key("strong");
  oText += strong ? "true" : "false";
  out.Key("neighbourhood");
  out.Open('[');
  for (const Group& group : neighbourhood) {
    // A group has no key of its own, so Next supplies the comma and the line that Key supplies for
    // a member.
    out.Next();
    out.Open('{');
    out.Key("role");
    AppendQuoted(oText, RoleName(group.role));
    out.Key("names");
    out.Open('[');
    for (const std::vector<std::string>& neighbour : group.names) {
      out.Next();
      out.Strings(neighbour);
    }
    out.Close(']');
    out.Close('}');
  }
  out.Close(']');
  out.Key("record");
  // Made by Write from the same reference as the members above, so the comparison at the end of
  // ReadForm holds when this text is read back unchanged.
  AppendQuoted(oText, ToHex(record));
  out.Close('}');
  oText += '\n';
  return S_OK;
}

HRESULT TEVGNQualifiedReference::ReadJson(std::string_view iText, TEVGNQualifiedReference& oReference,
                                          std::string& oError) {
  // Stays empty, because without own keys ReadForm refuses any member outside the reference's.
  std::vector<JsonMember> own;
  std::size_t at = 0;
  const HRESULT result = ReadJson(iText, {}, oReference, own, oError, at);
  // The other overload returns the position apart from the message; this one has no output for it
  // and puts it into the text.
  if (FAILED(result)) oError += " at byte " + std::to_string(at);
  return result;
}

HRESULT TEVGNQualifiedReference::ReadJson(std::string_view iText, std::span<const std::string_view> iOwnKeys,
                                          TEVGNQualifiedReference& oReference, std::vector<JsonMember>& oOwn,
                                          std::string& oError, std::size_t& oErrorAt) {
  oReference = TEVGNQualifiedReference();
  oOwn.clear();
  oError.clear();
  oErrorAt = 0;
  Reader in(iText);
  TEVGNQualifiedReference reference;
  // Checked before the walk, so an oversized text costs no parsing. A text of exactly kMaxJsonSize
  // bytes is still read.
  if (iText.size() > kMaxJsonSize) {
    (void)in.Fail(kTooLarge, kMaxJsonSize,
                  "a JSON form of " + std::to_string(iText.size()) + " bytes, more than the " +
                      std::to_string(kMaxJsonSize) + " read");
  } else if (ReadForm(in, iOwnKeys, reference, oOwn)) {
    // The caller's reference is filled here and nowhere else; until then it stays as blank as the
    // reset above left it.
    oReference = std::move(reference);
    return S_OK;
  }
  // ReadForm may have stored some of the caller's members before it stopped, and a refusal must
  // not hand over half of them.
  oOwn.clear();
  oError = in.error;
  oErrorAt = in.errorAt;
  // One failure point per check, so that each has its own trace.
  switch (in.code) {
    case kTooLarge:
      return TEVGNFail(100, "TEVGNQualifiedReference::ReadJson");
    case kNotJson:
      return TEVGNFail(200, "TEVGNQualifiedReference::ReadJson");
    case kWrongType:
      return TEVGNFail(300, "TEVGNQualifiedReference::ReadJson");
    case kOutOfRange:
      return TEVGNFail(400, "TEVGNQualifiedReference::ReadJson");
    case kTwice:
      return TEVGNFail(500, "TEVGNQualifiedReference::ReadJson");
    case kUnknown:
      return TEVGNFail(600, "TEVGNQualifiedReference::ReadJson");
    case kMissing:
      return TEVGNFail(700, "TEVGNQualifiedReference::ReadJson");
    case kNoSuchValue:
      return TEVGNFail(800, "TEVGNQualifiedReference::ReadJson");
    case kRecordRefused:
      return TEVGNFail(900, "TEVGNQualifiedReference::ReadJson");
    // Stands for kDisagrees, the one code without a case.
    default:
      return TEVGNFail(1000, "TEVGNQualifiedReference::ReadJson");
  }
}
