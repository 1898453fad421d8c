#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "LargeMemory.h"
#include "NameTestSupport.h"
#include "TEVGNOperationId.h"
#include "TEVListPtrTEVGNName.h"
#include "TEVSysTestSwitches.h"
#include "TraceFixture.h"
#include "VORSysHash.h"
#include "names/TEVGNNameComposed.h"
#include "names/TEVGNNameFactory.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// The digest string of a message, through the system layer's digest and "%02x" of each byte.
std::string Md5Hex(const std::string& iMessage) {
  unsigned char* digest = nullptr;
  int length = 0;
  EXPECT_GE(VORSysHash_Digest(0, iMessage.data(), static_cast<int>(iMessage.size()), digest, length), 0);
  std::string hex;
  for (int i = 0; i < length; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  ::operator delete(digest);
  return hex;
}

struct OperationId {
  TEVGNRefPtr<TEVGNOperationId> id = MakeOperationId();
};

class OperationNameTest : public TraceFixture {
 protected:
  // Builds the inputs from their contents: one string gives a simple name, any other count a composed
  // name holding exactly those strings.
  void SetInputs(const std::vector<std::vector<std::string>>& iContents) {
    for (const auto& strings : iContents) {
      TEVListValTEVUnicodeString content = Content(strings);
      owned.push_back(strings.size() == 1 ? MakeName({strings[0].c_str()})
                                          : NamePtr(new TEVGNNameComposed(content)));
      inputs.Append(owned.back().Get());
    }
  }

  OperationId op;
  std::vector<NamePtr> owned;
  TEVListPtrTEVGNName inputs;
};

}  // namespace

// Every name saved with a model was made by this computation: a change to any of these strings breaks
// every saved model.
TEST_F(OperationNameTest, GoldenNames) {
  struct Case {
    const char* label;
    std::vector<std::vector<std::string>> inputs;
    const char* text;
    bool simple;
    std::vector<std::string> strings;
  };
  const std::vector<Case> cases = {
      {"no input", {}, "", true, {"960bad0701656d08ea1fb90734d3e2cd"}},
      {"no input, a text", {}, "Pad.1", true, {"d6593e2a9b6d03255a329a82d477c649"}},
      {"no input, a non-ASCII text",
       {},
       "\xE6\x97\xA5\xE6\x9C\xAC",
       true,
       {"a936252bd9af3084030e3b314da832d8"}},
      {"one simple input", {{"x"}}, "", true, {"c9e7f7f762329662cef236a581685c39"}},
      {"one simple input, a text", {{"x"}}, "Pad.1", true, {"48654125adb0143576f3429fd95caf0e"}},
      {"two simple inputs", {{"x"}, {"y"}}, "", false, {"2a3f42f452bf0d63985d23b88f99e5ab"}},
      {"two simple inputs, other order", {{"y"}, {"x"}}, "", false, {"2a3f42f452bf0d63985d23b88f99e5ab"}},
      {"two equal inputs", {{"x"}, {"x"}}, "", false, {"c9e7f7f762329662cef236a581685c39"}},
      {"one composed input",
       {{"p", "q"}},
       "",
       false,
       {"584b3e4ccc1f089dba4777b1244c0cde", "cc4751daed9a981640bfac2e607bb414"}},
      {"sizes 1, 1, 2",
       {{"a"}, {"b"}, {"c", "d"}},
       "",
       false,
       {"6c8c4615e9f8c9fd4714f940ada4267a", "a599dc51cde87b18ee4d26f5ecbe4511"}},
      {"one composed input without strings", {{}}, "", true, {"960bad0701656d08ea1fb90734d3e2cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    owned.clear();
    inputs.RemoveAll();
    SetInputs(c.inputs);
    NamePtr name;
    ASSERT_EQ(TEVGNNameFactory::CreateGNName(*op.id, inputs, TEVUnicodeString(c.text), name.Out()), S_OK);
    EXPECT_EQ(name->IsSimple(), c.simple);
    EXPECT_EQ(Texts(*name), c.strings);
    EXPECT_EQ(RefCount(name.Get()), 1u);
    for (const NamePtr& input : owned) EXPECT_EQ(RefCount(input.Get()), 1u);
  }
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(OperationNameTest, NamesOfOtherImplementationsGiveTheSameNames) {
  ForeignName foreign(Content({"p", "q"}), true);
  inputs.Append(&foreign);
  NamePtr name;
  ASSERT_EQ(TEVGNNameFactory::CreateGNName(*op.id, inputs, TEVUnicodeString(""), name.Out()), S_OK);
  EXPECT_THAT(Texts(*name),
              ElementsAre("584b3e4ccc1f089dba4777b1244c0cde", "cc4751daed9a981640bfac2e607bb414"));
}

TEST_F(OperationNameTest, LongMessagesAreDigestedWhole) {
  // 20 inputs of 32 characters make a message of 666 bytes.
  std::vector<std::vector<std::string>> contents;
  std::string sorted;
  for (int i = 19; i >= 0; --i) {
    char text[33];
    std::snprintf(text, sizeof text, "%032d", i);
    contents.push_back({text});
  }
  for (int i = 0; i < 20; ++i) sorted += contents[static_cast<std::size_t>(19 - i)][0];
  SetInputs(contents);
  NamePtr name;
  ASSERT_EQ(TEVGNNameFactory::CreateGNName(*op.id, inputs, TEVUnicodeString("t"), name.Out()), S_OK);

  EXPECT_THAT(Texts(*name), ElementsAre(Md5Hex(std::string("aaisem2ekvthpcezvk54zxpo74") + "t" + sorted)));
}

TEST_F(OperationNameTest, EveryStringIsLowercaseHexOf32) {
  SetInputs({{"a", "b", "c"}, {"d"}, {"e", "f"}});
  NamePtr name;
  ASSERT_EQ(TEVGNNameFactory::CreateGNName(*op.id, inputs, TEVUnicodeString("t"), name.Out()), S_OK);
  const std::vector<std::string> strings = Texts(*name);
  EXPECT_FALSE(strings.empty());
  for (const std::string& s : strings) EXPECT_THAT(s, ::testing::MatchesRegex("[0-9a-f]{32}"));
}

TEST_F(OperationNameTest, CombinationsForEveryShape) {
  struct Case {
    const char* label;
    std::vector<std::vector<std::string>> inputs;
    std::vector<std::string> combinations;
  };
  const std::vector<Case> cases = {
      {"n simple names", {{"c"}, {"a"}, {"b"}}, {"abc", "abc", "abc"}},
      {"one composed name", {{"q", "p", "r"}}, {"q", "p", "r"}},
      {"sizes 1, 1, 2", {{"a"}, {"b"}, {"c", "d"}}, {"abc", "abc", "abd", "abd"}},
      {"sizes 1, 2", {{"a"}, {"b", "c"}}, {"ab", "ac", "ab"}},
      {"sizes 2, 1", {{"a", "b"}, {"c"}}, {"ac", "bc", "ac"}},
      {"sizes 2, 2", {{"a", "b"}, {"c", "d"}}, {"ac", "ad", "bc", "bd"}},
      {"sizes 3, 3", {{"a", "b", "c"}, {"d", "e", "f"}}, {"ad", "ae", "bf", "bd", "ce", "cf"}},
      {"sizes 0, 2", {{}, {"a", "b"}}, {"a", "b"}},
      {"sizes 0, 0", {{}, {}}, {}},
      {"equal strings in a combination", {{"a"}, {"a", "b"}}, {"a", "ab", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    owned.clear();
    inputs.RemoveAll();
    SetInputs(c.inputs);
    TEVListValTEVUnicodeString combinations = Content({"stale"});
    ASSERT_EQ(TEVGNNameFactory::FlattenSortAndStringify(inputs, combinations), S_OK);
    EXPECT_EQ(Texts(combinations), c.combinations);
    // Every string of every input reaches some combination (all strings here are single letters).
    std::set<char> reached;
    for (const std::string& s : Texts(combinations)) reached.insert(s.begin(), s.end());
    for (const auto& content : c.inputs) {
      for (const std::string& s : content) EXPECT_TRUE(reached.count(s[0])) << s;
    }
    NamePtr name;
    EXPECT_EQ(TEVGNNameFactory::CreateGNName(*op.id, inputs, TEVUnicodeString(""), name.Out()), S_OK);
  }
  EXPECT_THAT(traces.All(), IsEmpty());
}

// The combinations and the names, checked against the enumeration written out directly: positions
// ((j - 1) / d_k) mod s_k over the non-empty contents, d_k = max(1, d_(k-1) / s_k) from d_0 = S, each
// combination sorted, without duplicates and concatenated; one digest of the prefix and each
// combination, equal digests dropped in first-seen order.
TEST_F(OperationNameTest, CombinationsAndDigestsFollowTheEnumerationForAnySizes) {
  std::vector<std::vector<int>> shapes;
  for (int a = 0; a <= 3; ++a) {
    for (int b = 0; b <= 3; ++b) {
      shapes.push_back({a, b});
      for (int c = 0; c <= 3; ++c) shapes.push_back({a, b, c});
    }
  }
  shapes.push_back({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});  // more names than fit the walk's own space
  shapes.push_back({4, 1, 5, 2});
  shapes.push_back({1, 1, 1, 2, 3});
  const std::string prefix = "aaisem2ekvthpcezvk54zxpo74t";
  for (const bool shared : {false, true}) {
    for (const std::vector<int>& sizes : shapes) {
      SCOPED_TRACE(::testing::PrintToString(sizes) + (shared ? " with shared strings" : ""));
      // Strings "k.i" are unique to name k; with shared, every name's first string is "s".
      std::vector<std::vector<std::string>> contents;
      for (std::size_t k = 0; k < sizes.size(); ++k) {
        std::vector<std::string> strings;
        for (int i = 0; i < sizes[k]; ++i) {
          strings.push_back(shared && i == 0 ? "s" : std::to_string(k) + "." + std::to_string(i));
        }
        contents.push_back(strings);
      }
      std::vector<std::string> expected;
      long long total = 0;
      for (int size : sizes) total += size;
      std::vector<long long> divisors;
      long long d = total;
      for (int size : sizes) {
        if (size == 0) {
          divisors.push_back(0);
          continue;
        }
        d = std::max<long long>(1, d / size);
        divisors.push_back(d);
      }
      for (long long j = 1; j <= total; ++j) {
        std::set<std::string> picked;
        for (std::size_t k = 0; k < sizes.size(); ++k) {
          if (sizes[k] > 0)
            picked.insert(contents[k][static_cast<std::size_t>(((j - 1) / divisors[k]) % sizes[k])]);
        }
        std::string joined;
        for (const std::string& p : picked) joined += p;
        expected.push_back(joined);
      }

      owned.clear();
      inputs.RemoveAll();
      SetInputs(contents);
      TEVListValTEVUnicodeString combinations;
      ASSERT_EQ(TEVGNNameFactory::FlattenSortAndStringify(inputs, combinations), S_OK);
      EXPECT_EQ(Texts(combinations), expected);

      std::vector<std::string> digests;
      for (const std::string& combination : expected.empty() ? std::vector<std::string>{""} : expected) {
        const std::string hex = Md5Hex(prefix + combination);
        if (std::find(digests.begin(), digests.end(), hex) == digests.end()) digests.push_back(hex);
      }
      NamePtr name;
      ASSERT_EQ(TEVGNNameFactory::CreateGNName(*op.id, inputs, TEVUnicodeString("t"), name.Out()), S_OK);
      EXPECT_EQ(name->IsSimple(), expected.size() <= 1);
      EXPECT_EQ(Texts(*name), digests);
    }
  }
  EXPECT_THAT(traces.All(), IsEmpty());
}

// Inputs of one string each, in every order and with every pattern of repeats: the name is the digest
// of the prefix and their sorted distinct strings. The strings share prefixes and pass 8 bytes, so the
// order is decided by length as well as by bytes, at every position.
TEST_F(OperationNameTest, SingleStringInputsInAnyOrderWithRepeats) {
  const std::vector<std::string> pool = {"a", "ab", "abcdefghij", "abcdefghiz", "b"};
  const std::string prefix = "aaisem2ekvthpcezvk54zxpo74t";  // the identifier, then the text
  for (std::size_t n = 1; n <= 5; ++n) {
    std::vector<std::size_t> pick(n, 0);
    for (bool more = true; more;) {
      std::vector<std::vector<std::string>> contents;
      std::set<std::string> distinct;
      for (std::size_t i : pick) {
        contents.push_back({pool[i]});
        distinct.insert(pool[i]);
      }
      std::string joined;
      for (const std::string& s : distinct) joined += s;
      SCOPED_TRACE(::testing::PrintToString(contents));
      owned.clear();
      inputs.RemoveAll();
      SetInputs(contents);
      NamePtr name;
      ASSERT_EQ(TEVGNNameFactory::CreateGNName(*op.id, inputs, TEVUnicodeString("t"), name.Out()), S_OK);
      EXPECT_EQ(name->IsSimple(), n == 1);
      EXPECT_THAT(Texts(*name), ElementsAre(Md5Hex(prefix + joined)));
      // The next pick, as a number of n digits in base pool.size().
      more = false;
      for (std::size_t k = 0; k < n && !more; ++k) {
        if (++pick[k] < pool.size()) {
          more = true;
        } else {
          pick[k] = 0;
        }
      }
    }
  }
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(OperationNameTest, Failures) {
  const char* kCreate = "TEVGNNameFactory::CreateGNName";
  const char* kFlatten = "TEVGNNameFactory::FlattenSortAndStringify";

  // A null input entry.
  SetInputs({{"x"}});
  inputs.Append(nullptr);
  const NamePtr previous = MakeName({"left"});
  TEVGNName* name = previous.Get();
  EXPECT_EQ(TEVGNNameFactory::CreateGNName(*op.id, inputs, TEVUnicodeString(""), name), E_FAIL);
  EXPECT_EQ(name, nullptr);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{200, kFlatten}, Trace{200, kCreate}));

  // The combinations are empty after a failure, and an empty input list is refused.
  TEVListValTEVUnicodeString combinations = Content({"stale"});
  EXPECT_EQ(TEVGNNameFactory::FlattenSortAndStringify(inputs, combinations), E_FAIL);
  EXPECT_EQ(combinations.Size(), 0);
  traces.Clear();
  EXPECT_EQ(TEVGNNameFactory::FlattenSortAndStringify(TEVListPtrTEVGNName(), combinations), E_FAIL);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, kFlatten}));

  // A name of another implementation whose content cannot be read.
  inputs.RemoveAll();
  ForeignName unreadable(Content({"x"}), false);
  inputs.Append(&unreadable);
  traces.Clear();
  EXPECT_EQ(TEVGNNameFactory::CreateGNName(*op.id, inputs, TEVUnicodeString(""), name), E_FAIL);
  EXPECT_EQ(name, nullptr);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{300, kFlatten}, Trace{200, kCreate}));

  // A digest that fails or has the wrong length.
  inputs.RemoveAll();
  for (const auto fault : {tev_test::DigestFault::kFail, tev_test::DigestFault::kWrongLength}) {
    traces.Clear();
    tev_test::SetDigestFault(fault);
    NamePtr out;
    EXPECT_EQ(TEVGNNameFactory::CreateGNName(*op.id, inputs, TEVUnicodeString(""), out.Out()), E_FAIL);
    EXPECT_FALSE(out);
    EXPECT_THAT(traces.All(), ElementsAre(Trace{300, kCreate}));
  }
  tev_test::SetDigestFault(tev_test::DigestFault::kNone);
}

// A chain of items, each deriving its name from the name before taken twice, doubles the strings at
// every step (a history of a few kilobytes took gigabytes). The chain stops at the first derived name
// whose inputs would hold more than the limit: refused with its own trace, no name, before anything is
// made for it; no name along the way has more strings than the limit.
TEST_F(OperationNameTest, DerivedNamesStopAtTheStringLimit) {
  NamePtr previous = MakeName({"seed", "other"});
  int refusedAt = 0;
  long long lastSize = 2;
  for (int step = 1; step <= 40 && refusedAt == 0; ++step) {
    TEVListPtrTEVGNName twice;
    twice.Append(previous.Get());
    twice.Append(previous.Get());
    traces.Clear();
    NamePtr next;
    if (FAILED(TEVGNNameFactory::CreateGNName(*op.id, twice, TEVUnicodeString("Pad.1"), next.Out()))) {
      EXPECT_FALSE(next);
      EXPECT_THAT(traces.All(), ElementsAre(Trace{400, "TEVGNNameFactory::CreateGNName"}));
      EXPECT_GT(2 * lastSize, kTEVGNMaxNameStrings);
      refusedAt = step;
      break;
    }
    TEVListValTEVUnicodeString content;
    ASSERT_EQ(next->GetContent(content), S_OK);
    lastSize = content.Size();
    ASSERT_LE(lastSize, kTEVGNMaxNameStrings) << "step " << step;
    previous = std::move(next);
  }
  EXPECT_GT(refusedAt, 15) << "refused long before the limit";
  EXPECT_NE(refusedAt, 0);

  // One name listed many times gathers its strings as often: refused by its count alone, here and
  // when its combinations are asked for.
  std::vector<std::string> strings;
  for (int i = 0; i < 1024; ++i) strings.push_back("s" + std::to_string(i));
  SetInputs({strings});
  while (inputs.Size() * 1024 <= kTEVGNMaxNameStrings) inputs.Append(owned.back().Get());
  traces.Clear();
  NamePtr name;
  EXPECT_EQ(TEVGNNameFactory::CreateGNName(*op.id, inputs, TEVUnicodeString(""), name.Out()), E_FAIL);
  EXPECT_FALSE(name);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{400, "TEVGNNameFactory::CreateGNName"}));
  traces.Clear();
  TEVListValTEVUnicodeString combinations = Content({"stale"});
  EXPECT_EQ(TEVGNNameFactory::FlattenSortAndStringify(inputs, combinations), E_FAIL);
  EXPECT_EQ(combinations.Size(), 0);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{400, "TEVGNNameFactory::FlattenSortAndStringify"}));
}

// The digest counts bytes in an int: a message longer than that is refused as a digest failure, not
// digested in part (past 4 GiB the count wrapped and a name of the first bytes came back as
// success). Needs a text of 4 GiB; skipped when the machine cannot give it.
TEST_F(OperationNameTest, AMessageTheDigestCannotTakeWholeIsRefused) {
  if (AvailableMemoryBytes() < (std::size_t{9} << 29))
    GTEST_SKIP() << "needs 4.5 GiB of available memory, " << (AvailableMemoryBytes() >> 20) << " MiB left";
  const ZeroBytes zeros(TEVUnicodeString::kMaxBytes);
  ASSERT_TRUE(zeros.Mapped());
  // With the 26 bytes of the operation's text: 2^31 + 25 bytes, then 2^32 + 25.
  for (const std::size_t length : {std::size_t{1} << 31, std::size_t{TEVUnicodeString::kMaxBytes}}) {
    SCOPED_TRACE(length);
    traces.Clear();
    const TEVUnicodeString text(zeros.View(length));
    NamePtr name;
    EXPECT_EQ(TEVGNNameFactory::CreateGNName(*op.id, inputs, text, name.Out()), E_FAIL);
    EXPECT_FALSE(name);
    EXPECT_THAT(traces.All(), ElementsAre(Trace{300, "TEVGNNameFactory::CreateGNName"}));
  }
}

TEST(StringComparator, ThreeWayWithNulls) {
  const TEVUnicodeString a("a"), b("b");
  EXPECT_EQ(TEVGNNameFactory::CompareStrings(&a, &b), -1);
  EXPECT_EQ(TEVGNNameFactory::CompareStrings(&b, &a), 1);
  EXPECT_EQ(TEVGNNameFactory::CompareStrings(&a, &a), 0);
  EXPECT_EQ(TEVGNNameFactory::CompareStrings(nullptr, &a), 0);
  EXPECT_EQ(TEVGNNameFactory::CompareStrings(&a, nullptr), 0);
}
