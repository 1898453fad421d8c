/*
 * Finds byte offsets in raw JSON text and turns them into lines and columns. The lookups rest on
 * small skip helpers that take an offset and return the one just after a string or value, without
 * checking the syntax they pass over. Path lookups step down one level at a time with them, while
 * the callback walkers cover nested arrays in a single scan. Offsets are bytes throughout;
 * characters matter only when a position is made. PositionCounter alone keeps state between calls.
 */
#include "JsonText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

namespace tevgn {

namespace {

bool IsSpace(char iChar) {
  return iChar == ' ' || iChar == '\t' || iChar == '\n' || iChar == '\r';
}

std::size_t SkipSpace(std::string_view iText, std::size_t iAt) {
  while (iAt < iText.size() && IsSpace(iText[iAt])) ++iAt;
  return iAt;
}

// From the opening quote to just after the closing one.
std::size_t SkipString(std::string_view iText, std::size_t iAt) {
  // Leaves the opening quote first, or the loop would stop on it at once. A backslash takes the
  // next byte with it, so the middle quote of "a\"b" does not end the string.
  ++iAt;
  while (iAt < iText.size() && iText[iAt] != '"') iAt += iText[iAt] == '\\' ? 2 : 1;
  // An unterminated string ends at the text's size, even when a final backslash moved iAt beyond
  // it.
  return iAt < iText.size() ? iAt + 1 : iText.size();
}

// Past one value. Containers are skipped by counting brackets, not by recursion, so deep nesting costs
// no stack.
std::size_t SkipValue(std::string_view iText, std::size_t iAt) {
  if (iAt >= iText.size()) return iAt;
  const char first = iText[iAt];
  if (first == '"') return SkipString(iText, iAt);
  if (first != '{' && first != '[') {
    // A number or literal runs up to a space, comma or closing bracket. When iAt already stands on
    // one of these, it comes back unchanged.
    while (iAt < iText.size() && !IsSpace(iText[iAt]) && iText[iAt] != ',' && iText[iAt] != ']' &&
           iText[iAt] != '}')
      ++iAt;
    return iAt;
  }
  // Braces and brackets share one count, which relies on them being properly paired. In [[1],2] it
  // goes 1, 2, 1, 0 and the scan ends after the last bracket.
  std::size_t depth = 0;
  while (iAt < iText.size()) {
    const char c = iText[iAt];
    // Strings are skipped whole so that a bracket inside one is not counted.
    if (c == '"') {
      iAt = SkipString(iText, iAt);
      continue;
    }
    ++iAt;
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return iAt;
    }
  }
  return iAt;
}

std::string DecodeKey(std::string_view iQuoted) {
  if (iQuoted.find('\\') == std::string_view::npos) return std::string(iQuoted.substr(1, iQuoted.size() - 2));
  return nlohmann::json::parse(iQuoted).get<std::string>();
}

// The start of the member's value, or of its key, for the last member of that key; npos when none.
std::size_t FindMember(std::string_view iText, std::size_t iAt, std::string_view iKey, bool iAtKey) {
  // The search goes on after a match so that a later duplicate overwrites it: in {"a":1,"a":2} the
  // value of a is found at 11, its key at 7.
  std::size_t found = std::string_view::npos;
  iAt = SkipSpace(iText, iAt + 1);
  while (iAt < iText.size() && iText[iAt] == '"') {
    const std::size_t keyEnd = SkipString(iText, iAt);
    const bool match = DecodeKey(iText.substr(iAt, keyEnd - iAt)) == iKey;
    // The key's offset has to be taken here, before iAt moves on to the value.
    if (match && iAtKey) found = iAt;
    iAt = SkipSpace(iText, keyEnd);
    if (iAt < iText.size() && iText[iAt] == ':') iAt = SkipSpace(iText, iAt + 1);
    if (match && !iAtKey) found = iAt;
    iAt = SkipSpace(iText, SkipValue(iText, iAt));
    if (iAt >= iText.size() || iText[iAt] != ',') break;
    iAt = SkipSpace(iText, iAt + 1);
  }
  return found;
}

// Elements are counted from 0 by skipping values and commas: index 2 of [10, 20, 30] gives offset
// 9. An index past the last element gives npos.
std::size_t FindElement(std::string_view iText, std::size_t iAt, std::size_t iIndex) {
  iAt = SkipSpace(iText, iAt + 1);
  // Without this test the closing bracket of an empty array would pass for element 0.
  if (iAt >= iText.size() || iText[iAt] == ']') return std::string_view::npos;
  for (std::size_t index = 0;; ++index) {
    if (index == iIndex) return iAt;
    iAt = SkipSpace(iText, SkipValue(iText, iAt));
    if (iAt >= iText.size() || iText[iAt] != ',') return std::string_view::npos;
    iAt = SkipSpace(iText, iAt + 1);
  }
}

}  // namespace

TextPosition PositionOfOffset(std::string_view iText, std::size_t iOffset) {
  TextPosition position;
  if (iOffset > iText.size()) iOffset = iText.size();
  for (std::size_t i = 0; i < iOffset; ++i) {
    const auto byte = static_cast<unsigned char>(iText[i]);
    if (byte == '\n') {
      ++position.line;
      position.column = 1;
    } else if ((byte & 0xC0u) != 0x80u) {
      ++position.column;
    }
  }
  return position;
}

TextPosition PositionCounter::At(std::size_t iOffset) {
  if (iOffset > _text.size()) iOffset = _text.size();
  // _position always belongs to _offset and can only be moved forward, so an earlier offset needs
  // a fresh start.
  if (iOffset < _offset) {
    _offset = 0;
    _position = TextPosition();
  }
  // Lines by the newlines between, then the columns of the last line's part (UTF-8 lead bytes).
  std::size_t lineStart = _offset;
  for (const char *at = _text.data() + _offset, *end = _text.data() + iOffset;
       (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr;
       ++at) {
    ++_position.line;
    _position.column = 1;
    lineStart = static_cast<std::size_t>(at - _text.data()) + 1;
  }
  // Without a newline in between, lineStart is still the old offset and the columns go on from the
  // saved one; after a newline they restart from 1.
  for (std::size_t i = lineStart; i < iOffset; ++i)
    if ((static_cast<unsigned char>(_text[i]) & 0xC0u) != 0x80u) ++_position.column;
  _offset = iOffset;
  return _position;
}

namespace {

// Calls iMember(key start, key end, value start) for each member of the object at iObject; returns
// the offset after the object.
template <class Member>
std::size_t ForEachMember(std::string_view iText, std::size_t iObject, Member&& iMember) {
  std::size_t at = SkipSpace(iText, iObject + 1);
  while (at < iText.size() && iText[at] == '"') {
    const std::size_t keyEnd = SkipString(iText, at);
    std::size_t value = SkipSpace(iText, keyEnd);
    if (value < iText.size() && iText[value] == ':') value = SkipSpace(iText, value + 1);
    // The callback decides how the value is passed and must return the offset just after it, or
    // the walk loses its place.
    const std::size_t end = iMember(at, keyEnd, value);
    at = SkipSpace(iText, end);
    if (at >= iText.size() || iText[at] != ',') break;
    at = SkipSpace(iText, at + 1);
  }
  return at < iText.size() ? at + 1 : at;
}

// Calls iElement(element start) for each element of the array at iArray, which returns the offset after
// the element; returns the offset after the array.
template <class Element>
std::size_t ForEachElement(std::string_view iText, std::size_t iArray, Element&& iElement) {
  std::size_t at = SkipSpace(iText, iArray + 1);
  while (at < iText.size() && iText[at] != ']') {
    at = SkipSpace(iText, iElement(at));
    if (at >= iText.size() || iText[at] != ',') break;
    at = SkipSpace(iText, at + 1);
  }
  return at < iText.size() ? at + 1 : at;
}

// Compares in place and builds a string only for a key with escapes, since this runs for every
// member whose value is an array.
bool KeyIs(std::string_view iText, std::size_t iStart, std::size_t iEnd, std::string_view iKey) {
  const std::string_view quoted = iText.substr(iStart, iEnd - iStart);
  if (quoted.find('\\') == std::string_view::npos) return quoted.substr(1, quoted.size() - 2) == iKey;
  return DecodeKey(quoted) == iKey;
}

}  // namespace

std::vector<ElementOffsets> OffsetsOfNestedElements(std::string_view iText, std::string_view iOuterKey,
                                                    std::string_view iInnerKey) {
  std::vector<ElementOffsets> outer;
  const std::size_t root = SkipSpace(iText, 0);
  if (root >= iText.size() || iText[root] != '{') return outer;
  // An inner member's elements.
  const auto inner = [&](ElementOffsets& ioElement, std::size_t iKey, std::size_t iKeyEnd,
                         std::size_t iValue) {
    if (iValue >= iText.size() || iText[iValue] != '[' || !KeyIs(iText, iKey, iKeyEnd, iInnerKey))
      return SkipValue(iText, iValue);
    // A second array under the same key replaces the offsets of the first.
    ioElement.inner.clear();
    return ForEachElement(iText, iValue, [&](std::size_t iEntry) {
      ioElement.inner.push_back(iEntry);
      return SkipValue(iText, iEntry);
    });
  };
  // An outer element: an object whose members are looked at, or a value skipped.
  const auto element = [&](std::size_t iElement) {
    // The reference stays valid while this element is walked, because outer grows only at the next
    // element.
    ElementOffsets& added = outer.emplace_back(ElementOffsets{iElement, {}});
    // A value that is not an object still has its entry, which keeps the indexes of outer equal to
    // those of the array.
    if (iText[iElement] != '{') return SkipValue(iText, iElement);
    return ForEachMember(iText, iElement, [&](std::size_t iKey, std::size_t iKeyEnd, std::size_t iValue) {
      return inner(added, iKey, iKeyEnd, iValue);
    });
  };
  ForEachMember(iText, root, [&](std::size_t iKey, std::size_t iKeyEnd, std::size_t iValue) {
    if (iValue >= iText.size() || iText[iValue] != '[' || !KeyIs(iText, iKey, iKeyEnd, iOuterKey))
      return SkipValue(iText, iValue);
    outer.clear();
    return ForEachElement(iText, iValue, element);
  });
  return outer;
}

std::size_t OffsetOfPath(std::string_view iText, const JsonPath& iPath) {
  std::size_t at = SkipSpace(iText, 0);
  for (std::size_t s = 0; s < iPath.Depth(); ++s) {
    const JsonPath::Step& step = iPath.At(s);
    if (at >= iText.size()) break;
    std::size_t next = std::string_view::npos;
    // A step applies only if its kind fits the value: a key needs an object, an index an array.
    // Otherwise next stays npos and the offset reached so far is the answer.
    if (!step.isIndex && iText[at] == '{') next = FindMember(iText, at, step.key, step.atKey);
    if (step.isIndex && iText[at] == '[') next = FindElement(iText, at, step.index);
    if (next == std::string_view::npos) break;
    at = next;
  }
  return at;
}

std::size_t StartOfTokenAt(std::string_view iText, std::size_t iOffset) {
  // Starts from the top, because only then is it known whether a quote opens or closes a string.
  // In {"ab": 12} offset 8 gives 7, the start of 12, and offset 6, a space, gives itself.
  std::size_t at = 0;
  while (at < iText.size() && at <= iOffset) {
    at = SkipSpace(iText, at);
    if (at > iOffset || at >= iText.size()) break;
    const char c = iText[at];
    const bool punctuation = c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',';
    const std::size_t end = c == '"'      ? SkipString(iText, at)
                            : punctuation ? at + 1
                                          : std::max(SkipValue(iText, at), at + 1);
    if (iOffset < end) return at;
    at = end;
  }
  return iOffset;
}

std::size_t OffsetOfOverflowingNumber(std::string_view iText) {
  std::size_t at = 0;
  while (at < iText.size()) {
    const char c = iText[at];
    // Digits inside strings are not numbers.
    if (c == '"') {
      at = SkipString(iText, at);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t end = SkipValue(iText, at);
      // strtod needs a terminated string, hence the copy. It returns an infinity on overflow, as
      // for 1e999, while a number too small such as 1e-999 is not reported.
      const std::string number(iText.substr(at, end - at));
      if (std::isinf(std::strtod(number.c_str(), nullptr))) return at;
      at = end;
    } else {
      ++at;
    }
  }
  return std::string_view::npos;
}

}  // namespace tevgn
