/*
 * Checks names built from string lists, either through TEVGNName::BuildFromContent, which refuses
 * bad content and drops duplicates, or directly with the constructors, which take the strings as
 * they are. One string gives a simple name and several give a composed one, even when dropping
 * duplicates leaves a single string. The tests then compare names by equality, matching and hash
 * key, none of which depends on string order, and read them back as lists and as a dump. A failure
 * is judged by its HRESULT, its output argument and its traces, which add up until they are
 * cleared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "NameTestSupport.h"
#include "TEVListPtrTEVGNName.h"
#include "TraceFixture.h"
#include "names/TEVGNNameComposed.h"
#include "names/TEVGNNameFactory.h"
#include "names/TEVGNNameSimple.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class NamesTest : public TraceFixture {};

// A composed name exactly as given, duplicates and all (as a stream record can hold).
NamePtr RawComposed(std::initializer_list<const char*> iStrings) {
  return NamePtr(new TEVGNNameComposed(Content(iStrings)));
}

// The text is returned by value, so it outlives the temporary names that callers pass in.
std::string DumpOf(const TEVGNName& iName) {
  std::ostringstream out;
  EXPECT_EQ(iName.Dump(out), S_OK);
  return out.str();
}

}  // namespace

TEST_F(NamesTest, BuildFromEmptyContentFailsAndLeavesTheOutputUnwritten) {
  TEVListValTEVUnicodeString content;
  int sentinelStorage = 0;
  // This address is not a name and must not be dereferenced or released. It only makes a write to
  // out visible, which a null start value would not do if the call wrote null.
  TEVGNName* out = reinterpret_cast<TEVGNName*>(&sentinelStorage);
  // After this failure a caller cannot count on out being null: an empty list leaves it unwritten,
  // whereas a refused string clears it, as the next test shows.
  EXPECT_TRUE(FAILED(TEVGNName::BuildFromContent(content, out)));
  EXPECT_EQ(out, reinterpret_cast<TEVGNName*>(&sentinelStorage));
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNNameRoot::BuildFromContent"}));
}

TEST_F(NamesTest, OneEmptyStringIsRefused) {
  TEVListValTEVUnicodeString content = Content({""});
  // previous owns the name throughout; out only borrows the pointer, so clearing out loses no
  // reference.
  const NamePtr previous = RawComposed({"x"});
  TEVGNName* out = previous.Get();  // a non-null value that the call must clear
  EXPECT_TRUE(FAILED(TEVGNName::BuildFromContent(content, out)));
  EXPECT_EQ(out, nullptr);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNNameSimple::CreateSimpleName"},
                                        Trace{200, "TEVGNNameRoot::BuildFromContent"}));
}

TEST_F(NamesTest, BuildFromContentKindsAndDuplicateRemoval) {
  struct Case {
    std::vector<std::string> content;
    bool simple;
    std::vector<std::string> strings;  // the name's strings, and what the caller's list holds afterwards
  };
  // The kind follows the number of strings before duplicates are dropped: {a, a} ends with one
  // string but is composed. An empty string is accepted in a composed name, though it is refused
  // when it is the only entry.
  const std::vector<Case> cases = {
      {{"a"}, true, {"a"}},       {{"a", "b"}, false, {"a", "b"}},
      {{"a", "a"}, false, {"a"}}, {{"a", "b", "a"}, false, {"a", "b"}},
      {{"", ""}, false, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    TEVListValTEVUnicodeString content = Content(c.content);
    NamePtr name;
    ASSERT_EQ(TEVGNName::BuildFromContent(content, name.Out()), S_OK);
    EXPECT_EQ(name->IsSimple(), c.simple);
    EXPECT_EQ(Texts(*name), c.strings);
    // BuildFromContent removes the duplicates from the caller's own list, so a caller that needs
    // the original strings must keep a copy.
    EXPECT_EQ(Texts(content), c.strings);
    EXPECT_EQ(RefCount(name.Get()), 1u);
  }
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(NamesTest, EqualityMatchingAndKeys) {
  struct Case {
    const char* label;
    NamePtr first, second;
    bool equal, match;
    // Stays false where equal keys are not promised, also for the pairs with duplicates that count
    // as equal.
    bool sameKey = false;
  };
  std::vector<Case> cases;
  cases.push_back({"ab vs ba", MakeName({"a", "b"}), MakeName({"b", "a"}), true, true, true});
  cases.push_back({"ab vs ac", MakeName({"a", "b"}), MakeName({"a", "c"}), false, true});
  cases.push_back({"simple a vs simple b", MakeName({"a"}), MakeName({"b"}), false, false});
  cases.push_back({"simple a vs simple a", MakeName({"a"}), MakeName({"a"}), true, true, true});
  cases.push_back({"composed a vs simple a", MakeName({"a", "a"}), MakeName({"a"}), true, true, true});
  cases.push_back({"ab vs abc", MakeName({"a", "b"}), MakeName({"a", "b", "c"}), false, true});
  // Two empty contents are equal but have no string in common, so they do not match.
  cases.push_back({"empty vs empty", RawComposed({}), RawComposed({}), true, false});
  // The expected values fit a count of the distinct strings in both contents together. Here x and
  // y make 2, the size of the first name, so the names count as equal although the strings differ.
  cases.push_back({"xx vs xy (size test)", RawComposed({"x", "x"}), RawComposed({"x", "y"}), true, true});
  cases.push_back({"xy vs xx", RawComposed({"x", "y"}), RawComposed({"x", "x"}), true, true});
  // The distinct strings x, y and z are 3, not 2, so the names are unequal. They are still fewer
  // than the 4 entries, so the names match although they share no string.
  cases.push_back({"xx vs yz", RawComposed({"x", "x"}), RawComposed({"y", "z"}), false, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both start as the opposite of the expected value, so a call that returns S_OK without
    // writing its output fails the checks.
    bool equal = !c.equal, match = !c.match;
    ASSERT_EQ(c.first->IsEqual(c.second.Get(), equal), S_OK);
    ASSERT_EQ(c.first->Match(c.second.Get(), match), S_OK);
    EXPECT_EQ(equal, c.equal);
    EXPECT_EQ(match, c.match);

    // The general path, through another implementation's GetContent, decides the same.
    TEVListValTEVUnicodeString secondContent;
    EXPECT_EQ(c.second->GetContent(secondContent), S_OK);
    ForeignName other(secondContent, true);
    bool viaForeign = !c.equal;
    ASSERT_EQ(c.first->IsEqual(&other, viaForeign), S_OK);
    EXPECT_EQ(viaForeign, c.equal);
    ASSERT_EQ(c.first->Match(&other, viaForeign), S_OK);
    EXPECT_EQ(viaForeign, c.match);

    // Equal names without duplicate strings have equal keys (the manager's table relies on it).
    if (c.sameKey) {
      unsigned int firstKey = 0, secondKey = 0;
      ASSERT_EQ(c.first->ComputeHashKey(firstKey), S_OK);
      ASSERT_EQ(c.second->ComputeHashKey(secondKey), S_OK);
      EXPECT_EQ(firstKey, secondKey);
    }
  }
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(NamesTest, LongContentsCompareAsSets) {
  // The sizes are chosen to reach each way of comparing, so they must follow if the limits between
  // those ways are moved.
  for (const int size : {3, 8, 20, 40}) {  // the short scan, the table on the stack, the table on the heap
    SCOPED_TRACE(size);
    std::vector<std::string> forward, reversed, changed, doubled;
    for (int i = 0; i < size; ++i) forward.push_back("s" + std::to_string(i));
    reversed.assign(forward.rbegin(), forward.rend());
    changed = forward;
    // For size 3 the two contents have 4 distinct strings: more than 3, so not equal, but fewer
    // than the 6 entries, so they match.
    changed.back() = "other";
    doubled = forward;
    // For size 3 this gives s0, s1, s0. Together with s0, s1, s2 there are 3 distinct strings, the
    // size of the first name, so the pair counts as equal.
    doubled.back() = forward.front();  // a duplicate, as a stream record may hold
    NamePtr a(new TEVGNNameComposed(Content(forward)));
    struct Case {
      const char* label;
      std::vector<std::string> other;
      bool equal, match;
    };
    for (const Case& c :
         {Case{"reversed", reversed, true, true}, Case{"one string changed", changed, false, true},
          Case{"a duplicate: the size test decides", doubled, true, true}}) {
      SCOPED_TRACE(c.label);
      NamePtr b(new TEVGNNameComposed(Content(c.other)));
      ForeignName foreign(Content(c.other), true);
      // The same content is compared twice, once as the library's own class and once through
      // ForeignName, and both paths must agree.
      for (const TEVGNName* other :
           {static_cast<const TEVGNName*>(b.Get()), static_cast<const TEVGNName*>(&foreign)}) {
        bool equal = !c.equal, match = !c.match;
        ASSERT_EQ(a->IsEqual(other, equal), S_OK);
        ASSERT_EQ(a->Match(other, match), S_OK);
        EXPECT_EQ(equal, c.equal);
        EXPECT_EQ(match, c.match);
      }
    }
  }
}

TEST_F(NamesTest, NullOrUnreadableOtherNameFailsWithCode200) {
  NamePtr name = MakeName({"a", "b"});
  ForeignName unreadable(Content({"a"}), false);
  struct Case {
    const char* label;
    const TEVGNName* other;
  };
  for (const Case& c : {Case{"null", nullptr}, Case{"unreadable", &unreadable}}) {
    SCOPED_TRACE(c.label);
    traces.Clear();
    // Starting from true shows that a failed comparison writes false, so a caller that ignores the
    // HRESULT does not see a match.
    bool equal = true, match = true;
    EXPECT_EQ(name->IsEqual(c.other, equal), E_FAIL);
    EXPECT_EQ(name->Match(c.other, match), E_FAIL);
    EXPECT_FALSE(equal);
    EXPECT_FALSE(match);
    EXPECT_THAT(traces.All(),
                ElementsAre(Trace{200, "TEVGNNameRoot::IsEqual"}, Trace{200, "TEVGNNameRoot::Match"}));
  }
}

TEST_F(NamesTest, HashKeys) {
  const unsigned int kb = TEVUnicodeString("b").ComputeHashKey();
  const unsigned int kc = TEVUnicodeString("c").ComputeHashKey();
  ASSERT_EQ(kb % 2, 1u);  // both odd: dividing before adding loses one against dividing the sum
  ASSERT_EQ(kc % 2, 1u);
  unsigned int key = 0;
  ASSERT_EQ(MakeName({"b", "c"})->ComputeHashKey(key), S_OK);
  // Each string's key is divided by the number of strings and the quotients are added. With keys 5
  // and 7 that is 2 + 3 = 5, where half of the sum would be 6.
  EXPECT_EQ(key, kb / 2 + kc / 2);
  // The sum is taken in 64 bits so that it cannot wrap before the division.
  EXPECT_NE(key, static_cast<unsigned int>((static_cast<unsigned long long>(kb) + kc) / 2));
  unsigned int reversed = 0;
  ASSERT_EQ(MakeName({"c", "b"})->ComputeHashKey(reversed), S_OK);
  EXPECT_EQ(reversed, key);

  unsigned int simple = 0, single = 0;
  ASSERT_EQ(MakeName({"a"})->ComputeHashKey(simple), S_OK);
  // A composed name of one string divides by 1 and so keeps that string's key. It has to, because
  // it is equal to the simple name of the same string.
  ASSERT_EQ(MakeName({"a", "a"})->ComputeHashKey(single), S_OK);
  EXPECT_EQ(simple, TEVUnicodeString("a").ComputeHashKey());
  EXPECT_EQ(single, simple);
  EXPECT_THAT(traces.All(), IsEmpty());

  // A start value other than 0 shows that the failing call resets the key.
  unsigned int none = 99;
  EXPECT_EQ(RawComposed({})->ComputeHashKey(none), E_FAIL);
  EXPECT_EQ(none, 0u);
  NamePtr emptySimple(new TEVGNNameSimple(TEVUnicodeString("")));  // built directly: no check
  EXPECT_EQ(emptySimple->ComputeHashKey(none), E_FAIL);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNNameComposed::ComputeHashKey"},
                                        Trace{100, "TEVGNNameSimple::ComputeHashKey"}));
}

// GetContent never clears the list, unlike GetContentNames, which replaces what the list holds. A
// caller reusing a list must empty it first.
TEST_F(NamesTest, GetContentAppendsBehindWhatTheListHolds) {
  TEVListValTEVUnicodeString list = Content({"old"});
  EXPECT_EQ(MakeName({"x", "y"})->GetContent(list), S_OK);
  EXPECT_EQ(MakeName({"z"})->GetContent(list), S_OK);
  EXPECT_THAT(Texts(list), ElementsAre("old", "x", "y", "z"));
}

TEST_F(NamesTest, GetContentNames) {
  NamePtr composed = MakeName({"p", "q", "r"});
  TEVListPtrTEVGNName names;
  NamePtr stale = MakeName({"stale"});
  // The list stores the bare pointer and takes no reference, so stale must outlive its entry.
  names.Append(stale.Get());
  ASSERT_EQ(composed->GetContentNames(names), S_OK);
  ASSERT_EQ(names.Size(), 3);
  const char* expected[] = {"p", "q", "r"};
  // The list is indexed from 1, the expected array from 0.
  for (int i = 1; i <= 3; ++i) {
    // Each entry arrives with one reference that the caller must release. The NamePtr adopts it
    // without adding another, which is why the count below is 1.
    const NamePtr part(names[i]);  // the caller's reference
    EXPECT_TRUE(part->IsSimple());
    EXPECT_THAT(Texts(*part), ElementsAre(expected[i - 1]));
    EXPECT_EQ(RefCount(part.Get()), 1u);
  }
  EXPECT_EQ(RefCount(stale.Get()), 1u);  // dropped from the list, not released

  // A simple name has no parts: it fails without a trace and leaves the list alone.
  names.RemoveAll();
  names.Append(stale.Get());
  EXPECT_EQ(MakeName({"s"})->GetContentNames(names), E_FAIL);
  EXPECT_EQ(names.Size(), 1);
  EXPECT_THAT(traces.All(), IsEmpty());

  // An empty string cannot become a simple name: what was built is released and the list emptied.
  EXPECT_EQ(RawComposed({"a", "", "b"})->GetContentNames(names), E_FAIL);
  EXPECT_EQ(names.Size(), 0);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNNameSimple::CreateSimpleName"},
                                        Trace{100, "TEVGNNameComposed::GetContentNames"}));
}

// The a, a case prints a single a but keeps the word Composed, since the kind is fixed before
// duplicates go. Without strings, the space behind the colon remains.
TEST_F(NamesTest, DumpWritesOneLine) {
  EXPECT_EQ(DumpOf(*MakeName({"x"})), "Simple name : x\n");
  EXPECT_EQ(DumpOf(*MakeName({"x", "y", "z"})), "Composed name : x,y,z\n");
  EXPECT_EQ(DumpOf(*MakeName({"a", "a"})), "Composed name : a\n");
  EXPECT_EQ(DumpOf(*RawComposed({})), "Composed name : \n");
}

TEST_F(NamesTest, CreateSimpleNameAndComposedName2Refusals) {
  TEVGNName* out = nullptr;
  EXPECT_EQ(TEVGNNameSimple::CreateSimpleName(TEVUnicodeString(""), out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  TEVListValTEVUnicodeString one = Content({"a"});
  // A composed name needs at least two strings on entry, so even a valid single string is refused
  // here, with the list left as it was.
  EXPECT_EQ(TEVGNNameFactory::CreateComposedName2(one, out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_THAT(Texts(one), ElementsAre("a"));
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNNameSimple::CreateSimpleName"},
                                        Trace{100, "TEVGNNameFactory::CreateComposedName2"}));
}

// A string with a NUL inside cannot be saved whole (a record's texts are NUL-terminated), so no name is
// built from one: refused, never kept to be cut short when the model is saved.
TEST_F(NamesTest, AStringWithANulInsideIsRefused) {
  // The length is passed explicitly because a string made from the bare literal would end at the
  // NUL and hold only ab.
  const TEVUnicodeString cut(std::string_view("ab\0cd", 5));
  ASSERT_EQ(cut.GetLengthInByte(), 5u);
  struct Case {
    const char* what;
    std::vector<TEVUnicodeString> strings;
    // The chain depends on the route: a lone string is refused by CreateSimpleName and traced
    // again by BuildFromContent, while a refusal in CreateComposedName2 leaves just its own trace.
    std::vector<Trace> chain;
  };
  const Case cases[] = {
      {"alone",
       {cut},
       {{200, "TEVGNNameSimple::CreateSimpleName"}, {200, "TEVGNNameRoot::BuildFromContent"}}},
      {"beside another", {TEVUnicodeString("x"), cut}, {{200, "TEVGNNameFactory::CreateComposedName2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    traces.Clear();
    TEVListValTEVUnicodeString content;
    for (const TEVUnicodeString& s : c.strings) content.Append(s);
    const NamePtr previous = RawComposed({"x"});
    TEVGNName* out = previous.Get();
    EXPECT_TRUE(FAILED(TEVGNName::BuildFromContent(content, out)));
    EXPECT_EQ(out, nullptr);
    EXPECT_THAT(traces.All(), ElementsAreArray(c.chain));
  }
}
