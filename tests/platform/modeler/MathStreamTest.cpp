/*
 * Checks the binary stream that model files and attribute records are built with, from its exact
 * bytes to its behaviour on damaged input. The tests write through one TEVMathStream, take its
 * bytes with Data() and read them back through a second stream, made either from a vector or from
 * a pointer and a size. The bytes carry no type marks, so reads must follow the order of the
 * writes. A read that fails throws TEVMathStreamError and leaves the read position where the item
 * began.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TEVMathStream.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::string ReadText(TEVMathStream& ioStream) {
  char* text = nullptr;
  // ReadString hands over a buffer that the caller must free. It is released with ::operator
  // delete, after its characters are copied up to the first NUL.
  ioStream.ReadString(text, "");
  std::string copy(text);
  ::operator delete(text);
  return copy;
}

}  // namespace

// The encoding is what saved models hold: pinned byte for byte.
TEST(MathStream, EncodingIsPinned) {
  TEVMathStream out;
  out.WriteBoolean(true, "");
  out.WriteBoolean(false, "label is ignored");
  out.WriteULong(0x01020304u, "");
  out.WriteString("ab", "");
  out.WriteString("", "");
  out.WriteString(nullptr, "");
  // Numbers are stored lowest byte first, so 0x01020304 becomes 4, 3, 2, 1. A text is a four-byte
  // length and its characters without a terminator. The last eight zeros are two lengths of 0: an
  // empty text and a null pointer are stored alike, and the labels add no bytes.
  EXPECT_THAT(out.Data(), ElementsAre(1, 0, 4, 3, 2, 1, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(MathStream, ValuesReadBackAsWritten) {
  TEVMathStream out;
  const std::vector<std::uint32_t> numbers = {0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu};
  const std::vector<std::string> texts = {
      "", "a", "composed name", "with spaces", std::string(1000, 'x'), "\xc3\xa9t\xc3\xa9"};
  for (std::uint32_t n : numbers) out.WriteULong(n, "");
  for (const std::string& t : texts) out.WriteString(t.c_str(), "");
  out.WriteBoolean(true, "");
  out.WriteBoolean(false, "");

  TEVMathStream in(out.Data());
  for (std::uint32_t n : numbers) {
    // The start value is not among the numbers, so a read that leaves the variable untouched fails
    // the comparison.
    std::uint32_t read = 12345;
    in.ReadULong(read, "");
    EXPECT_EQ(read, n);
  }
  for (const std::string& t : texts) EXPECT_EQ(ReadText(in), t);
  bool flag = false;
  in.ReadBoolean(flag, "");
  EXPECT_TRUE(flag);
  in.ReadBoolean(flag, "");
  EXPECT_FALSE(flag);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(MathStream, DamagedDataThrowsTheStreamErrorWithWhatAndWhere) {
  struct Case {
    const char* what;
    std::vector<unsigned char> data;
    std::function<void(TEVMathStream&)> read;
    // Where the failed item starts, not where its bytes run out: the text {3, 0, 0, 0, 'a', 'b'}
    // has a complete length but only two of three characters, and the offset is 0, not 4.
    std::size_t offset;
    const char* message;
  };
  const auto readBool = [](TEVMathStream& s) {
    bool b = false;
    s.ReadBoolean(b, "");
  };
  const auto readULong = [](TEVMathStream& s) {
    std::uint32_t v = 0;
    s.ReadULong(v, "");
  };
  const auto readText = [](TEVMathStream& s) { (void)ReadText(s); };
  const auto skipThenBool = [](TEVMathStream& s) {
    std::uint32_t v = 0;
    s.ReadULong(v, "");
    bool b = false;
    s.ReadBoolean(b, "");
  };
  const std::vector<Case> cases = {
      {"boolean past the end", {}, readBool, 0, "a boolean"},
      {"boolean byte 2", {2}, readBool, 0, "neither 0 nor 1"},
      {"boolean byte 255", {255}, readBool, 0, "neither 0 nor 1"},
      {"bad boolean after a value", {0, 0, 0, 0, 7}, skipThenBool, 4, "neither 0 nor 1"},
      {"value past the end", {}, readULong, 0, "an unsigned 32-bit value"},
      {"value cut short", {1, 2, 3}, readULong, 0, "an unsigned 32-bit value"},
      {"text length cut short", {5, 0}, readText, 0, "an unsigned 32-bit value"},
      {"text beyond the remaining bytes", {3, 0, 0, 0, 'a', 'b'}, readText, 0, "a text"},
      {"hostile text length", {0xff, 0xff, 0xff, 0xff, 'a'}, readText, 0, "a text"},
  };
  for (const Case& c : cases) {
    // The same from owned and from borrowed bytes.
    for (const bool borrowed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (borrowed ? ", borrowed" : ", owned"));
      TEVMathStream in = borrowed ? TEVMathStream(c.data.data(), c.data.size()) : TEVMathStream(c.data);
      try {
        c.read(in);
        // ADD_FAILURE does not throw, so the position check after the handlers still runs.
        ADD_FAILURE() << "no error thrown";
      } catch (const TEVMathStreamError& error) {
        EXPECT_EQ(error.Offset(), c.offset);
        EXPECT_THAT(error.what(), HasSubstr(c.message));
        EXPECT_THAT(error.what(), HasSubstr("at byte offset " + std::to_string(c.offset)));
      }
      EXPECT_EQ(in.ReadOffset(), c.offset);  // the failed item is not consumed
    }
  }
}

// A stream over borrowed bytes reads them in place: it owns nothing and cannot be written.
TEST(MathStream, BorrowedBytesAreReadInPlace) {
  TEVMathStream out;
  out.WriteString("in place", "");
  out.WriteULong(42, "");
  // This vector must outlive the stream made from it, which reads the same memory.
  const std::vector<unsigned char> bytes = out.Data();
  TEVMathStream in(bytes.data(), bytes.size());
  EXPECT_EQ(ReadText(in), "in place");
  std::uint32_t value = 0;
  in.ReadULong(value, "");
  EXPECT_EQ(value, 42u);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_TRUE(in.Data().empty());
  EXPECT_THROW(in.WriteULong(1, ""), TEVMathStreamError);
  EXPECT_THROW(in.WriteString("x", ""), TEVMathStreamError);
  EXPECT_THROW(in.WriteBoolean(true, ""), TEVMathStreamError);
  EXPECT_THROW(in.WriteBytes(bytes.data(), 1), TEVMathStreamError);
  TEVMathStream empty(nullptr, 0);
  EXPECT_EQ(empty.Remaining(), 0u);
  EXPECT_THROW(empty.ReadULong(value, ""), TEVMathStreamError);
}

TEST(MathStream, RawBytesAreTakenExactlyOrNotAtAll) {
  TEVMathStream out;
  const unsigned char bytes[] = {9, 8, 7};
  out.WriteBytes(bytes, 3);
  out.WriteBytes(nullptr, 0);
  EXPECT_THAT(out.Data(), ElementsAre(9, 8, 7));

  TEVMathStream in(out.Data());
  std::vector<unsigned char> read;
  in.ReadBytes(2, read, "two bytes");
  EXPECT_THAT(read, ElementsAre(9, 8));
  // Two bytes are asked for and one is left. The position stays at 2, so the one-byte read below
  // still succeeds.
  EXPECT_THROW(in.ReadBytes(2, read, "two more bytes"), TEVMathStreamError);
  EXPECT_EQ(in.ReadOffset(), 2u);
  in.ReadBytes(1, read, "the last byte");
  // Each read replaces the vector's content: it holds 7 alone, not 9, 8, 7.
  EXPECT_THAT(read, ElementsAre(7));
}
