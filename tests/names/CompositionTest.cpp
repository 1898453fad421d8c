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

  EXPECT_THAT(Texts(*Compose({a.Get(), ab.Get()})), UnorderedElementsAre("a", "b"));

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
