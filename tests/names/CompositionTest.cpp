/*
 * Checks how TEVGNNameFactory::ComposeGNNames merges several names into one composed name, and
 * when it refuses to. Each test hands its names to the fixture's Compose helper, then looks at the
 * strings of the result, the traces left behind and the reference counts. Traces pile up across
 * calls, so the loops over refused compositions clear them before each one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NameTestSupport.h"
#include "TEVListPtrTEVGNName.h"
#include "TraceFixture.h"
#include "names/TEVGNNameFactory.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

class CompositionTest : public TraceFixture {
 protected:
  // The list holds bare pointers, so the caller's NamePtr must keep each input alive during the
  // call. A refused composition yields a null NamePtr, so test it before dereferencing.
  NamePtr Compose(const std::vector<TEVGNName*>& iNames, HRESULT iExpected = S_OK) {
    TEVListPtrTEVGNName list;
    for (TEVGNName* n : iNames) list.Append(n);
    NamePtr out;
    EXPECT_EQ(TEVGNNameFactory::ComposeGNNames(list, out.Out()), iExpected);
    return out;
  }
};

}  // namespace

TEST_F(CompositionTest, ComposesEveryStringOnce) {
  NamePtr a = MakeName({"a"}), b = MakeName({"b"}), ab = MakeName({"a", "b"}), a2 = MakeName({"a"});

  NamePtr aThenB = Compose({a.Get(), b.Get()});
  NamePtr bThenA = Compose({b.Get(), a.Get()});
  EXPECT_FALSE(aThenB->IsSimple());
  EXPECT_THAT(Texts(*aThenB), ElementsAre("a", "b"));
  bool equal = false;
  ASSERT_EQ(aThenB->IsEqual(bThenA.Get(), equal), S_OK);
  EXPECT_TRUE(equal);

  // The inputs bring "a", "a" and "b"; the repeated "a" is dropped.
  EXPECT_THAT(Texts(*Compose({a.Get(), ab.Get()})), UnorderedElementsAre("a", "b"));

  // Two separate name objects with the same text leave one string, yet the result is still
  // composed: IsSimple cannot be told from the number of strings.
  NamePtr twice = Compose({a.Get(), a2.Get()});
  EXPECT_FALSE(twice->IsSimple());
  EXPECT_THAT(Texts(*twice), ElementsAre("a"));

  for (TEVGNName* n : {a.Get(), b.Get(), ab.Get(), a2.Get()}) EXPECT_EQ(RefCount(n), 1u);
  EXPECT_EQ(RefCount(aThenB.Get()), 1u);
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(CompositionTest, Refusals) {
  NamePtr a = MakeName({"a"});
  struct Case {
    const char* label;
    std::vector<TEVGNName*> names;
    int innerCode;
  };
  // Fewer than two entries gives code 100, while a null among enough entries gives 200.
  const Case cases[] = {
      {"a single name", {a.Get()}, 100},
      {"no name", {}, 100},
      {"a null entry", {a.Get(), nullptr}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    traces.Clear();
    NamePtr out = Compose(c.names, E_FAIL);
    EXPECT_FALSE(out);
    EXPECT_THAT(traces.All(), ElementsAre(Trace{c.innerCode, "TEVGNNameFactory::CreateComposedName"},
                                          Trace{100, "TEVGNNameFactory::ComposeGNNames"}));
  }
  EXPECT_EQ(RefCount(a.Get()), 1u);
}

// A composition gathers every string of every name, duplicates included, before they go: a large name
// listed many times is refused when the count passes the limit, an own name's count before anything is
// gathered and another implementation's as its strings come. At the limit the composition is made.
TEST_F(CompositionTest, GatheringBeyondTheStringLimitIsRefused) {
  TEVListValTEVUnicodeString strings;
  for (int i = 0; i < 1024; ++i) strings.Append(TEVUnicodeString(("s" + std::to_string(i)).c_str()));
  TEVListValTEVUnicodeString copy = strings;
  NamePtr large;
  ASSERT_EQ(TEVGNName::BuildFromContent(copy, large.Out()), S_OK);
  ForeignName foreign(strings, true);
  // Listing one name of 1024 strings limit / 1024 times reaches the limit exactly, provided the
  // limit is a multiple of 1024. Duplicates count while gathering, though only 1024 distinct
  // strings remain.
  std::vector<TEVGNName*> atLimit(kTEVGNMaxNameStrings / 1024, large.Get());
  const NamePtr composed = Compose(atLimit);
  ASSERT_TRUE(composed);
  EXPECT_EQ(Texts(*composed).size(), 1024u);

  for (TEVGNName* extra : {static_cast<TEVGNName*>(large.Get()), static_cast<TEVGNName*>(&foreign)}) {
    SCOPED_TRACE(extra == large.Get() ? "own kind" : "other implementation");
    traces.Clear();
    // One more name adds 1024 strings and so passes the limit.
    std::vector<TEVGNName*> beyond = atLimit;
    beyond.push_back(extra);
    EXPECT_FALSE(Compose(beyond, E_FAIL));
    EXPECT_THAT(traces.All(), ElementsAre(Trace{400, "TEVGNNameFactory::CreateComposedName"},
                                          Trace{100, "TEVGNNameFactory::ComposeGNNames"}));
  }
  EXPECT_EQ(RefCount(large.Get()), 1u);
}
