/*
 * Checks the byte records that names write to a TEVMathStream and the names read back from them. A
 * record starts with a kind flag, 1 for simple and 0 for composed; a simple record goes on with a
 * 4-byte little-endian length and the text, a composed one with a 4-byte count and that many such
 * texts. Two kinds of bad input are kept apart: content that a name may not hold gives E_FAIL and
 * a chain of traces, innermost function first, while bytes that break the format throw
 * TEVMathStreamError. In both cases the output name is expected to stay null.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "LiveObjects.h"
#include "NameTestSupport.h"
#include "TEVMathStream.h"
#include "TraceFixture.h"
#include "names/TEVGNNameComposed.h"
#include "names/TEVGNNameRoot.h"
#include "names/TEVGNStreamText.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class NameStreamTest : public TraceFixture {
 protected:
  // The bytes are returned even when Stream fails, so a test can see what a refused write left in
  // the stream.
  static std::vector<unsigned char> Written(TEVGNName& iName, HRESULT iExpected = S_OK) {
    TEVMathStream stream;
    EXPECT_EQ(iName.Stream(stream), iExpected);
    return stream.Data();
  }
  // An unexpected result is recorded without stopping the test, and a refused record gives back a
  // null pointer, so check the pointer before dereferencing it.
  static NamePtr ReadBack(std::vector<unsigned char> iBytes, HRESULT iExpected = S_OK) {
    TEVMathStream stream(std::move(iBytes));
    NamePtr name;
    EXPECT_EQ(TEVGNNameRoot::Unstream(stream, name.Out()), iExpected);
    return name;
  }
};

}  // namespace

TEST_F(NameStreamTest, RecordsRoundTrip) {
  struct Case {
    const char* label;
    NamePtr name;
    std::vector<unsigned char> bytes;
    // A content with duplicates fails the size test of equality, even against itself.
    bool equalsItself = true;
  };
  std::vector<Case> cases;
  cases.push_back({"simple abc", MakeName({"abc"}), {1, 3, 0, 0, 0, 'a', 'b', 'c'}});
  cases.push_back({"composed a b", MakeName({"a", "b"}), {0, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b'}});
  // The repeated q is dropped but the name stays composed, hence flag 0 and count 1 rather than a
  // simple record.
  cases.push_back({"composed of one", MakeName({"q", "q"}), {0, 1, 0, 0, 0, 1, 0, 0, 0, 'q'}});
  // Built directly, since BuildFromContent would drop the second a. The empty string is written as
  // a length of 0 with no text bytes.
  cases.push_back({"composed with duplicates and an empty string",
                   NamePtr(new TEVGNNameComposed(Content({"a", "a", ""}))),
                   {0, 3, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'a', 0, 0, 0, 0},
                   false});
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THAT(Written(*c.name), ElementsAreArray(c.bytes));
    NamePtr back = ReadBack(c.bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->IsSimple(), c.name->IsSimple());
    EXPECT_EQ(Texts(*back), Texts(*c.name));
    EXPECT_EQ(RefCount(back.Get()), 1u);
    bool equal = false;
    ASSERT_EQ(back->IsEqual(c.name.Get(), equal), S_OK);
    EXPECT_EQ(equal, c.equalsItself);
    EXPECT_THAT(Written(*back), ElementsAreArray(c.bytes));  // written again, the same record
  }
  EXPECT_THAT(traces.All(), IsEmpty());
}

// Reading and writing treat a count of 0 differently: the read succeeds and gives a composed name
// without strings, the write returns E_FAIL.
TEST_F(NameStreamTest, ComposedRecordOfZeroStrings) {
  NamePtr empty = ReadBack({0, 0, 0, 0, 0});
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->IsSimple());
  EXPECT_THAT(Texts(*empty), IsEmpty());
  // Refused, but the record is complete: the kind flag and the count 0.
  EXPECT_THAT(Written(*empty, E_FAIL), ElementsAre(0, 0, 0, 0, 0));
  EXPECT_THAT(traces.All(), ElementsAre(Trace{200, "TEVGNNameComposed::Stream"}));
}

TEST_F(NameStreamTest, RefusedComposedRecordLeavesTheNextRecordReadable) {
  NamePtr empty(new TEVGNNameComposed(TEVListValTEVUnicodeString()));
  NamePtr next = MakeName({"abc"});
  TEVMathStream stream;
  // The failed write still leaves a whole record of 5 bytes, so the next record starts at offset 5
  // and can be found by a reader.
  EXPECT_EQ(empty->Stream(stream), E_FAIL);
  EXPECT_EQ(next->Stream(stream), S_OK);

  TEVMathStream in(stream.Data());
  NamePtr first, second;
  ASSERT_EQ(TEVGNNameRoot::Unstream(in, first.Out()), S_OK);
  ASSERT_EQ(TEVGNNameRoot::Unstream(in, second.Out()), S_OK);
  EXPECT_THAT(Texts(*first), IsEmpty());
  EXPECT_TRUE(second->IsSimple());
  EXPECT_THAT(Texts(*second), ElementsAre("abc"));
  // The first record takes 5 bytes and the second 8, so the two reads together must use up all 13.
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{200, "TEVGNNameComposed::Stream"}));
}

// TEVGNTakeStreamText takes over the buffer it is given: the buffer is freed and the caller's
// pointer set to null, so the caller must not delete it.
TEST_F(NameStreamTest, StreamTextsAreFreedAndANullTextIsEmpty) {
  const LiveObjects live;
  char* text = static_cast<char*>(::operator new(4));
  text[0] = 'a';
  text[1] = 'b';
  text[2] = 'c';
  text[3] = '\0';
  // The returned string is a temporary that is gone when this statement ends, so the Delta below
  // counts neither it nor the buffer.
  EXPECT_STREQ(TEVGNTakeStreamText(text).CastToCharPtr(), "abc");
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(live.Delta(), 0) << "the stream's text was not freed";

  char* none = nullptr;
  EXPECT_EQ(TEVGNTakeStreamText(none).GetLengthInChar(), 0);
  EXPECT_EQ(none, nullptr);
}

TEST_F(NameStreamTest, SimpleRecordWithAnEmptyTextIsRefused) {
  EXPECT_FALSE(ReadBack({1, 0, 0, 0, 0}, E_FAIL));
  EXPECT_THAT(traces.All(),
              ElementsAre(Trace{100, "TEVGNNameSimple::CreateSimpleName"},
                          Trace{100, "TEVGNNameSimple::Unstream"}, Trace{100, "TEVGNNameRoot::Unstream"}));
}

// A name text is NUL-terminated wherever it goes, so a record whose text holds a NUL is refused whole,
// never read as the text up to the NUL ("ab\0cd" came back as "ab"). The record is read to its end.
TEST_F(NameStreamTest, ARecordWithANulInsideATextIsRefused) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    std::vector<Trace> chain;
  };
  const Case cases[] = {
      {"simple",
       {1, 5, 0, 0, 0, 'a', 'b', 0, 'c', 'd'},
       {{200, "TEVGNNameSimple::CreateSimpleName"},
        {100, "TEVGNNameSimple::Unstream"},
        {100, "TEVGNNameRoot::Unstream"}}},
      {"composed",
       {0, 3, 0, 0, 0, 1, 0, 0, 0, 'x', 5, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 1, 0, 0, 0, 'y'},
       {{100, "TEVGNNameComposed::Unstream"}, {200, "TEVGNNameRoot::Unstream"}}},
      {"composed, the NUL alone",
       {0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 'y'},
       {{100, "TEVGNNameComposed::Unstream"}, {200, "TEVGNNameRoot::Unstream"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    traces.Clear();
    TEVMathStream stream(c.bytes);
    NamePtr name;
    EXPECT_EQ(TEVGNNameRoot::Unstream(stream, name.Out()), E_FAIL);
    EXPECT_FALSE(name);
    // In the first composed case the y behind the refused text is consumed too, which leaves the
    // stream at the start of whatever follows.
    EXPECT_EQ(stream.Remaining(), 0u);
    EXPECT_THAT(traces.All(), ElementsAreArray(c.chain));
  }
}

TEST_F(NameStreamTest, DamagedRecordsRaiseTheStreamError) {
  const std::vector<std::vector<unsigned char>> damaged = {
      {},                                            // no kind flag
      {2},                                           // a kind flag that is not a boolean
      {1, 5, 0, 0, 0, 'a'},                          // a text shorter than its length
      {0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 'a'},  // a hostile count: ends at the end of the data
  };
  for (const auto& bytes : damaged) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    TEVMathStream stream(bytes);
    TEVGNName* name = nullptr;
    EXPECT_THROW((void)TEVGNNameRoot::Unstream(stream, name), TEVMathStreamError);
    EXPECT_EQ(name, nullptr);
  }
}
