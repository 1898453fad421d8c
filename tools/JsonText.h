// Positions in JSON text, for error messages that point at the value they are about. The history reader
// parses with nlohmann-json, which keeps no positions; when a value turns out to be wrong, these helpers
// scan the text again to find where it starts. Nothing here costs anything on the success path.
#pragma once

#include <array>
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

// The positions of many offsets of one text in one pass: each call goes on from the offset asked before
// (an earlier offset starts again from the top), so offsets asked in increasing order cost one scan.
class PositionCounter {
 public:
  explicit PositionCounter(std::string_view iText) : _text(iText) {}
  TextPosition At(std::size_t iOffset);

 private:
  std::string_view _text;
  std::size_t _offset = 0;
  TextPosition _position;
};

// The path of a value inside a document: object keys and array indexes, outermost first. A path is a
// small value without allocation, made for every value the loader looks at; its keys are views, so the
// texts they come from (literals, the parsed document's keys) must outlive it.
class JsonPath {
 public:
  static constexpr std::size_t kMaxDepth = 8;

  JsonPath() = default;
  JsonPath Key(std::string_view iKey) const { return With({false, iKey, 0, false}); }
  JsonPath Index(std::size_t iIndex) const { return With({true, {}, iIndex, false}); }
  // The member's key itself rather than its value (for a key that should not be there).
  JsonPath KeyItself(std::string_view iKey) const { return With({false, iKey, 0, true}); }

  struct Step {
    bool isIndex;
    std::string_view key;
    std::size_t index;
    bool atKey;
  };
  std::size_t Depth() const { return _depth; }
  const Step& At(std::size_t iStep) const { return _steps[iStep]; }

 private:
  // Steps beyond the maximum depth are dropped: the path then leads to the deepest value it holds.
  JsonPath With(const Step& iStep) const {
    JsonPath path = *this;
    if (path._depth < kMaxDepth) path._steps[path._depth++] = iStep;
    return path;
  }

  std::array<Step, kMaxDepth> _steps{};
  std::size_t _depth = 0;
};

// The byte offset where the value at the path starts, in text that is valid JSON. When an object holds a
// key twice, the last one counts (as the parser keeps the last). When the path leads nowhere, the offset
// of the deepest value that exists on it.
std::size_t OffsetOfPath(std::string_view iText, const JsonPath& iPath);

// Where the elements of an array of objects start, and in each of them where the elements of one
// member's array start: the operations of a history and their journal entries. One scan of valid JSON
// text; for a key written twice the last counts, as the parser keeps the last.
struct ElementOffsets {
  std::size_t offset;
  std::vector<std::size_t> inner;  // the inner array's elements
};
std::vector<ElementOffsets> OffsetsOfNestedElements(std::string_view iText, std::string_view iOuterKey,
                                                    std::string_view iInnerKey);

// The start of the token (string, literal, number or punctuation) that holds the offset, in text that
// may be invalid; the offset itself when it lies between tokens or past the end.
std::size_t StartOfTokenAt(std::string_view iText, std::size_t iOffset);

// The offset of the first number in the text whose value does not fit a double, or npos.
std::size_t OffsetOfOverflowingNumber(std::string_view iText);

}  // namespace tevgn
