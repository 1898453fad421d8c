// The name manager's table of couples: the hash and compare functions, the lookup along a key's chain,
// who owns the attributes the manager creates, and that every path gives back what it took.
#include <gmock/gmock.h>

#include <array>
#include <functional>
#include <new>
#include <utility>

#include "LiveObjects.h"
#include "ManagerTestSupport.h"
#include "QuietTraces.h"
#include "TEVListPtrNUVVoidP.h"
#include "TEVListPtrTEVGNName.h"
#include "TEVModelerTestSwitches.h"
#include "TEVSysTestSwitches.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class CoupleTableTest : public ManagerFixture {};

TEST_F(CoupleTableTest, HashGivesTheKeyOfTheCouplesName) {
  NamePtr name = MakeName({"a", "b"});
  unsigned int key = 0;
  ASSERT_EQ(name->ComputeHashKey(key), S_OK);
  TEVGNNameToNameAttribute couple{name.Get(), nullptr};
  EXPECT_EQ(TEVGNNameToNameAttribute::Hash(&couple), key);
  EXPECT_THAT(traces.All(), IsEmpty());

  EXPECT_EQ(TEVGNNameToNameAttribute::Hash(nullptr), 0u);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNNameToNameAttribute::Hash"}));

  traces.Clear();
  NamePtr empty = MakeComposed({});
  TEVGNNameToNameAttribute keyless{empty.Get(), nullptr};
  EXPECT_EQ(TEVGNNameToNameAttribute::Hash(&keyless), 0u);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNNameComposed::ComputeHashKey"},
                                        Trace{300, "TEVGNNameToNameAttribute::Hash"}));
}

TEST_F(CoupleTableTest, CompareTellsEqualNames) {
  NamePtr ab = MakeName({"a", "b"}), ba = MakeName({"b", "a"}), a = MakeName({"a"});
  TEVGNNameToNameAttribute first{ab.Get(), nullptr}, second{ba.Get(), nullptr}, third{a.Get(), nullptr};
  EXPECT_EQ(TEVGNNameToNameAttribute::Compare(&first, &second), 1);
  EXPECT_EQ(TEVGNNameToNameAttribute::Compare(&first, &third), 0);
  EXPECT_THAT(traces.All(), IsEmpty());

  for (const auto& [x, y] :
       {std::pair<void*, void*>{nullptr, &first}, {&first, nullptr}, {nullptr, nullptr}}) {
    traces.Clear();
    EXPECT_EQ(TEVGNNameToNameAttribute::Compare(x, y), 0);
    EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNNameToNameAttribute::Compare"}));
  }

  // A name whose content cannot be read cannot be compared.
  ScriptedName unreadable(0);
  TEVGNNameToNameAttribute other{&unreadable, nullptr};
  traces.Clear();
  EXPECT_EQ(TEVGNNameToNameAttribute::Compare(&first, &other), 0);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{200, "TEVGNNameRoot::IsEqual"},
                                        Trace{200, "TEVGNNameToNameAttribute::Compare"}));
}

// Three couples in one key's chain, none equal to another, and lookups by names of that key that
// answer the chain's names as scripted.
TEST_F(CoupleTableTest, LookupAlongTheKeyChain) {
  constexpr unsigned int kKey = 0x5eed;
  std::array<ScriptedName, 3> chained{ScriptedName(kKey), ScriptedName(kKey), ScriptedName(kKey)};
  ScriptedName probe(kKey);
  std::vector<TEVGNNameToNameAttribute*> couples;
  {
    ManagerPtr table(new TEVGNAttributeManager);
    for (std::size_t i = 0; i < chained.size(); ++i) {
      chained[i].Answers(&chained[i], ScriptedName::Answer::kEqual);
      ASSERT_EQ(table->AddNameToCell(cells[i], &chained[i]), S_OK);
      couples.push_back(table->GetCouple(&chained[i]));
      ASSERT_NE(couples.back(), nullptr);
      EXPECT_EQ(couples.back()->attribute, NameAttributeOf(cells[i]));
    }
    ASSERT_EQ(table->GetCoupleCount(), 3);
    EXPECT_THAT(traces.All(), IsEmpty());

    using A = ScriptedName::Answer;
    struct Case {
      const char* label;
      std::array<A, 3> answers;  // the probe's answer to each chained name
      int found;                 // the index of the couple found, -1 for none
      std::vector<Trace> chain;
    };
    const Case cases[] = {
        {"the first couple wins when equal", {A::kEqual, A::kEqual, A::kEqual}, 0, {}},
        {"otherwise the last equal one", {A::kDifferent, A::kEqual, A::kEqual}, 2, {}},
        {"one equal later couple", {A::kDifferent, A::kEqual, A::kDifferent}, 1, {}},
        {"none equal", {A::kDifferent, A::kDifferent, A::kDifferent}, -1, {}},
        {"a failing comparison keeps what was found before it",
         {A::kDifferent, A::kEqual, A::kFail},
         1,
         {Trace{300, "TEVGNAttributeManager::GetCouple"}}},
        {"and ends the walk",
         {A::kDifferent, A::kFail, A::kEqual},
         -1,
         {Trace{300, "TEVGNAttributeManager::GetCouple"}}},
        {"a failing first comparison finds nothing",
         {A::kFail, A::kEqual, A::kEqual},
         -1,
         {Trace{200, "TEVGNAttributeManager::GetCouple"}}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      for (std::size_t i = 0; i < chained.size(); ++i) probe.Answers(&chained[i], c.answers[i]);
      traces.Clear();
      EXPECT_EQ(table->GetCouple(&probe), c.found < 0 ? nullptr : couples[static_cast<std::size_t>(c.found)]);
      EXPECT_EQ(traces.All(), c.chain);
    }

    // A lookup that failed goes on as one that found nothing: a new attribute and couple.
    traces.Clear();
    ASSERT_EQ(table->AddNameToCell(cells[3], &probe), S_OK);
    EXPECT_THAT(traces.All(), ElementsAre(Trace{200, "TEVGNAttributeManager::GetCouple"}));
    EXPECT_EQ(table->GetCoupleCount(), 4);
    for (std::size_t i = 0; i < chained.size(); ++i)
      EXPECT_NE(NameAttributeOf(cells[3]), NameAttributeOf(cells[i]));
  }
  for (const ScriptedName& name : chained) EXPECT_EQ(name.Count(), 2) << "the attribute's reference";
  cells.clear();
  body = TEVBody_var();
  for (const ScriptedName& name : chained) EXPECT_EQ(name.Count(), 1);
  EXPECT_EQ(probe.Count(), 1);
}

// The couple keeps the reference its attribute was created with: an attribute that no cell carries any
// more stays alive for the next equal name until the manager is gone.
TEST_F(CoupleTableTest, ReplacedAttributeStaysForTheNextEqualName) {
  NamePtr a = MakeName({"a"}), b = MakeName({"b"});
  ASSERT_EQ(manager->AddNameToCell(cells[0], a.Get()), S_OK);
  TEVNUVAttribute* attributeA = NameAttributeOf(cells[0]);
  ASSERT_EQ(manager->AddNameToCell(cells[0], b.Get()), S_OK);  // replaces the cell's attribute
  TEVNUVAttribute* attributeB = NameAttributeOf(cells[0]);
  ASSERT_NE(attributeB, attributeA);
  EXPECT_EQ(attributeA->GetRefCount(), 1u) << "the couple's only";
  EXPECT_EQ(RefCount(a.Get()), 3u);

  NamePtr again = MakeName({"a"});
  ASSERT_EQ(manager->AddNameToCell(cells[1], again.Get()), S_OK);
  EXPECT_EQ(NameAttributeOf(cells[1]), attributeA);
  EXPECT_EQ(CellName(cells[1]), a.Get());
  EXPECT_EQ(attributeA->GetRefCount(), 2u);

  // The same after the cell loses its attribute.
  ASSERT_EQ(cells[0]->RemoveAttribute(TEVGNNameAttribute::ModuleAttributeId()), S_OK);
  EXPECT_EQ(attributeB->GetRefCount(), 1u);
  ASSERT_EQ(manager->AddNameToCell(cells[2], b.Get()), S_OK);
  EXPECT_EQ(NameAttributeOf(cells[2]), attributeB);
  EXPECT_EQ(manager->GetCoupleCount(), 2);

  manager.Reset();
  EXPECT_EQ(attributeA->GetRefCount(), 1u) << "one per carrying cell";
  EXPECT_EQ(attributeB->GetRefCount(), 1u);
  EXPECT_EQ(RefCount(a.Get()), 2u);
  EXPECT_EQ(RefCount(b.Get()), 2u);
}

// An attribute that no cell carries when the manager goes is freed with it, and so is its name's
// reference.
TEST_F(CoupleTableTest, ManagerFreesTheAttributesNoCellCarries) {
  NamePtr name = MakeName({"a"});
  const long attributes = tev_test::LiveNUVVirtualObjects();
  ASSERT_EQ(manager->AddNameToCell(cells[0], name.Get()), S_OK);
  ASSERT_EQ(cells[0]->RemoveAttribute(TEVGNNameAttribute::ModuleAttributeId()), S_OK);
  EXPECT_EQ(tev_test::LiveNUVVirtualObjects(), attributes + 1);
  manager.Reset();
  EXPECT_EQ(tev_test::LiveNUVVirtualObjects(), attributes);
  EXPECT_EQ(RefCount(name.Get()), 1u);
}

// Successes and every failure of the manager, then the manager and the body gone: nothing the library
// allocated is left.
TEST(CoupleTableLeaks, EveryPathGivesBackWhatItTook) {
  tev_test::ResetModelerSwitches();
  const QuietTraces quiet;
  const long attributes = tev_test::LiveNUVVirtualObjects();
  const long objects = tev_test::LiveBaseUnknownObjects();
  const LiveObjects live;
  {
    NamePtr a = MakeName({"a"}), ab = MakeName({"a", "b"}), ba = MakeName({"b", "a"}),
            empty = MakeComposed({});
    TEVBody_var body = TEVBody::Create();
    ASSERT_TRUE(body);
    std::vector<TEVCell_var> cells;
    for (int i = 0; i < 6; ++i) cells.emplace_back(body->CreateCell(1));
    ManagerPtr manager(new TEVGNAttributeManager);
    EXPECT_EQ(manager->AddNameToCell(cells[0], a.Get()), S_OK);
    EXPECT_EQ(manager->AddNameToCell(cells[1], ab.Get()), S_OK);
    EXPECT_EQ(manager->AddNameToCell(cells[2], ba.Get()), S_OK);
    EXPECT_EQ(manager->AddNameToCell(cells[3], empty.Get()), S_OK);
    EXPECT_EQ(manager->AddNameToCell(cells[0], ab.Get()), S_OK);  // replaces a's attribute
    EXPECT_EQ(manager->TransferName(cells[1], cells[4]), S_OK);
    EXPECT_EQ(manager->AddNameToCell(cells[5], nullptr), E_FAIL);
    tev_test::SetNUVVirtualAllocationFailsAt(1);
    EXPECT_EQ(manager->AddNameToCell(cells[5], MakeName({"c"}).Get()), E_FAIL);
    tev_test::SetHashTableInsertFails(true);
    EXPECT_EQ(manager->AddNameToCell(cells[5], MakeName({"d"}).Get()), E_FAIL);
    tev_test::SetHashTableInsertFails(false);
    TEVListPtrTEVCell expected, found;
    expected.Append(cells[1].GetPointer());
    expected.Append(cells[5].GetPointer());
    ASSERT_EQ(body->SetExpectedCells(expected), S_OK);
    TEVListPtrTEVGNName names;
    EXPECT_EQ(manager->BatchGet(body, found, &names), E_FAIL);
    TEVListPtrNUVVoidP copies;
    EXPECT_EQ(manager->CopyCellList(found, copies), S_OK);
    delete static_cast<TEVListPtrTEVCell*>(static_cast<const TEVListPtrNUVVoidP&>(copies)[1]);
    EXPECT_EQ(manager->GetCoupleCount(), 3);
  }
  ASSERT_EQ(quiet.Count(), 12u);
  EXPECT_THAT(quiet.Codes(), ElementsAreArray({100, 200, 100, 300, 100, 200, 200, 200, 400, 200, 200, 300}));
  EXPECT_EQ(live.Delta(), 0);
  EXPECT_EQ(tev_test::LiveNUVVirtualObjects(), attributes);
  EXPECT_EQ(tev_test::LiveBaseUnknownObjects(), objects);
}

// Memory that runs out at any allocation of an operation makes it fail or raises std::bad_alloc out of
// it, and what the operation had taken by then is given back. Each operation runs once with each of its
// allocations failing in turn, on a fresh manager and body that are gone before the count. The cell
// named here already carries a name attribute, so that attaching one replaces it without allocating.
TEST(CoupleTableLeaks, AllocationFailuresGiveBackWhatWasTaken) {
  if (!LiveObjects::Counting()) GTEST_SKIP() << "the allocation functions are a tool's, not the test's";
  tev_test::ResetModelerSwitches();
  const QuietTraces quiet;
  // The manager, the body, its cells, a list to append to and the names "a","b" and "x" made before.
  using Operation = std::function<void(TEVGNAttributeManager&, const TEVBody_var&, std::vector<TEVCell_var>&,
                                       TEVListPtrNUVVoidP&, std::vector<NamePtr>&)>;
  const std::vector<std::pair<const char*, Operation>> operations = {
      {"AddNameToCell with a new name",
       [](TEVGNAttributeManager& m, const TEVBody_var&, std::vector<TEVCell_var>& c, TEVListPtrNUVVoidP&,
          std::vector<NamePtr>& n) { (void)m.AddNameToCell(c[1], n[0].Get()); }},
      {"AddNameToCell with a known name",
       [](TEVGNAttributeManager& m, const TEVBody_var&, std::vector<TEVCell_var>& c, TEVListPtrNUVVoidP&,
          std::vector<NamePtr>& n) { (void)m.AddNameToCell(c[1], n[1].Get()); }},
      {"BatchGet",
       [](TEVGNAttributeManager& m, const TEVBody_var& b, std::vector<TEVCell_var>&, TEVListPtrNUVVoidP&,
          std::vector<NamePtr>&) {
         TEVListPtrTEVCell found;
         TEVListPtrTEVGNName names;
         (void)m.BatchGet(b, found, &names);
       }},
      {"CopyCellList",
       [](TEVGNAttributeManager& m, const TEVBody_var&, std::vector<TEVCell_var>& c, TEVListPtrNUVVoidP& l,
          std::vector<NamePtr>&) {
         TEVListPtrTEVCell given;
         for (const TEVCell_var& cell : c) given.Append(cell.GetPointer());
         (void)m.CopyCellList(given, l);
       }},
  };
  // Whether the allocation after iSucceeding ones failed.
  const auto run = [](const Operation& iOperation, long iSucceeding) {
    TEVBody_var body = TEVBody::Create();
    std::vector<TEVCell_var> cells;
    for (int i = 0; i < 3; ++i) cells.emplace_back(body->CreateCell(2));
    TEVListPtrTEVCell expected;
    expected.Append(cells[0].GetPointer());
    expected.Append(cells[1].GetPointer());
    (void)body->SetExpectedCells(expected);
    ManagerPtr manager(new TEVGNAttributeManager);
    std::vector<NamePtr> names;
    names.push_back(MakeName({"a", "b"}));
    names.push_back(MakeName({"x"}));
    (void)manager->AddNameToCell(cells[0], names[1].Get());
    (void)manager->AddNameToCell(cells[1], MakeName({"y"}).Get());
    TEVListPtrNUVVoidP copies;
    LiveObjects::FailAfter(iSucceeding);
    try {
      iOperation(*manager, body, cells, copies, names);
    } catch (const std::bad_alloc&) {
    }
    const bool failed = LiveObjects::StopFailing();
    const TEVListPtrNUVVoidP& made = copies;
    for (int i = 1; i <= made.Size(); ++i) delete static_cast<TEVListPtrTEVCell*>(made[i]);
    return failed;
  };
  for (const auto& [label, operation] : operations) {
    SCOPED_TRACE(label);
    (void)run(operation, -1);  // once first, for what the platform keeps from its first use
    for (long k = 0;; ++k) {
      const LiveObjects live;
      const bool failed = run(operation, k);
      EXPECT_EQ(live.Delta(), 0) << "allocation " << k << (failed ? " failed" : ": none failed");
      if (!failed) break;
    }
  }
}

}  // namespace
