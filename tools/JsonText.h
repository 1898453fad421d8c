// Positions in JSON text, for error messages that point at the value they are about. The history loader
// parses with nlohmann-json, which keeps no positions; when a value turns out to be wrong, these helpers
// scan the text again to find where it starts. Nothing here costs anything on the success path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tevgn {

// A 1-based line and column; columns count characters (UTF-8 code points), not bytes.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};

TextPosition PositionOfOffset(std::string_view iText, std::size_t iOffset);

// The path of a value inside a document: object keys and array indexes, outermost first.
class JsonPath {
 public:
  JsonPath() = default;
  JsonPath Key(std::string iKey) const;
  JsonPath Index(std::size_t iIndex) const;
  // The member's key itself rather than its value (for a key that should not be there).
  JsonPath KeyItself(std::string iKey) const;

  struct Step {
    bool isIndex;
    std::string key;
    std::size_t index;
    bool atKey;
  };
  const std::vector<Step>& Steps() const { return _steps; }

 private:
  std::vector<Step> _steps;
};

// The byte offset where the value at the path starts, in text that is valid JSON. When an object holds a
// key twice, the last one counts (as the parser keeps the last). When the path leads nowhere, the offset
// of the deepest value that exists on it.
std::size_t OffsetOfPath(std::string_view iText, const JsonPath& iPath);

// The start of the token (string, literal, number or punctuation) that holds the offset, in text that
// may be invalid; the offset itself when it lies between tokens or past the end.
std::size_t StartOfTokenAt(std::string_view iText, std::size_t iOffset);

// The offset of the first number in the text whose value does not fit a double, or npos.
std::size_t OffsetOfOverflowingNumber(std::string_view iText);

}  // namespace tevgn
