// The name manager's operations on cells and bodies: putting, reading, passing on and batch-reading
// names, with their failures, and the manager's own count.
#include <gmock/gmock.h>

#include <functional>
#include <sstream>

#include "CountedContract.h"
#include "ManagerTestSupport.h"
#include "TEVGNNameManager.h"
#include "TEVGeometry.h"
#include "TEVListPtrNUVVoidP.h"
#include "TEVListPtrTEVGNName.h"
#include "TEVModelerTestSwitches.h"
#include "TEVSysTestSwitches.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The tests start from cells without a name attribute and a manager without couples. A couple is
// the manager's table entry that ties a name to its attribute and holds a reference on both.
class NameManagerTest : public ManagerFixture {};

struct ManagerTraits {
  using Type = TEVGNNameManager;
  // The object is made as TEVGNAttributeManager but counted through TEVGNNameManager, the
  // interface its users hold.
  static Type* Make() { return new TEVGNAttributeManager; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Manager, CountedContract, ::testing::Types<ManagerTraits>);

TEST_F(NameManagerTest, NewNameGoesOnTheCellWithTwoReferences) {
  NamePtr name = MakeName({"a"});
  ASSERT_EQ(manager->AddNameToCell(cells[0], name.Get()), S_OK);
  // The test holds the third reference. The attribute and the couple each take one of their own,
  // so either can go without the other losing the name.
  EXPECT_EQ(RefCount(name.Get()), 3u) << "one for the attribute, one for the couple";
  EXPECT_EQ(manager->GetCoupleCount(), 1);
  TEVNUVAttribute* attribute = NameAttributeOf(cells[0]);
  ASSERT_NE(attribute, nullptr);
  // The reference from creating the attribute is not left over: a count of 3 here would mean that
  // AddNameToCell kept its own.
  EXPECT_EQ(attribute->GetRefCount(), 2u) << "the cell's and the couple's";
  EXPECT_EQ(CellName(cells[0]), name.Get());
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(NameManagerTest, EqualNamesShareOneAttributeHoldingTheFirstName) {
  NamePtr first = MakeName({"a", "b"});
  NamePtr second = MakeName({"a", "b"});
  ASSERT_EQ(manager->AddNameToCell(cells[0], first.Get()), S_OK);
  ASSERT_EQ(manager->AddNameToCell(cells[1], second.Get()), S_OK);
  // The lookup goes by content, not by address: second finds the couple made for first, and its
  // cell gets that couple's attribute.
  EXPECT_EQ(NameAttributeOf(cells[1]), NameAttributeOf(cells[0]));
  EXPECT_EQ(CellName(cells[1]), first.Get());
  // The second name was used for the lookup alone, so nothing keeps a reference on it.
  EXPECT_EQ(RefCount(second.Get()), 1u);
  // Still the test, the one attribute and the one couple. Another cell raises the attribute's
  // count and leaves the name's as it was.
  EXPECT_EQ(RefCount(first.Get()), 3u);
  EXPECT_EQ(manager->GetCoupleCount(), 1);
  EXPECT_EQ(NameAttributeOf(cells[0])->GetRefCount(), 3u) << "two cells and the couple";
}

// Equal names find one couple whatever the order of their strings and whatever their kinds.
TEST_F(NameManagerTest, EqualContentSharesWhateverOrderAndKind) {
  struct Case {
    const char* label;
    NamePtr first;
    NamePtr second;
  };
  Case cases[] = {
      {"reversed strings", MakeName({"a", "b"}), MakeName({"b", "a"})},
      {"simple then composed of its one string", MakeName({"a"}), MakeComposed({"a"})},
      {"composed of one string then simple", MakeComposed({"z"}), MakeName({"z"})},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new manager for each case starts with an empty table, so a couple count of 1 at the end
    // proves that the two names met in it.
    ManagerPtr fresh(new TEVGNAttributeManager);
    const TEVCell_var one = NewCell(), two = NewCell();
    ASSERT_EQ(fresh->AddNameToCell(one, c.first.Get()), S_OK);
    ASSERT_EQ(fresh->AddNameToCell(two, c.second.Get()), S_OK);
    // Besides comparing equal, the two names must give the same hash key, or the second lookup
    // would miss the couple. So neither the order of the strings nor the kind of name may enter
    // the key.
    EXPECT_EQ(NameAttributeOf(two), NameAttributeOf(one));
    EXPECT_EQ(fresh->GetCoupleCount(), 1);
  }
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(NameManagerTest, DifferentNamesGetAttributesOfTheirOwn) {
  // The names overlap on purpose: a and b are each contained in ab, and sharing some strings must
  // not count as being equal.
  NamePtr a = MakeName({"a"}), ab = MakeName({"a", "b"}), b = MakeName({"b"});
  ASSERT_EQ(manager->AddNameToCell(cells[0], a.Get()), S_OK);
  ASSERT_EQ(manager->AddNameToCell(cells[1], ab.Get()), S_OK);
  ASSERT_EQ(manager->AddNameToCell(cells[2], b.Get()), S_OK);
  EXPECT_NE(NameAttributeOf(cells[0]), NameAttributeOf(cells[1]));
  EXPECT_NE(NameAttributeOf(cells[1]), NameAttributeOf(cells[2]));
  EXPECT_NE(NameAttributeOf(cells[0]), NameAttributeOf(cells[2]));
  EXPECT_EQ(manager->GetCoupleCount(), 3);
}

// Such a name has no key, so it never finds its couple: every use creates one more attribute.
TEST_F(NameManagerTest, ComposedNameWithoutStringsGetsANewAttributeEachTime) {
  NamePtr empty = MakeComposed({});
  // The key is asked for twice, first for the lookup and then for storing the new couple. Both
  // attempts leave their traces, yet the call succeeds and the cell gets its name.
  const std::vector<Trace> chain = {
      Trace{100, "TEVGNNameComposed::ComputeHashKey"}, Trace{200, "TEVGNAttributeManager::GetCouple"},
      Trace{100, "TEVGNNameComposed::ComputeHashKey"}, Trace{300, "TEVGNNameToNameAttribute::Hash"}};
  ASSERT_EQ(manager->AddNameToCell(cells[0], empty.Get()), S_OK);
  EXPECT_EQ(traces.All(), chain);
  traces.Clear();
  ASSERT_EQ(manager->AddNameToCell(cells[1], empty.Get()), S_OK);
  EXPECT_EQ(traces.All(), chain);
  EXPECT_NE(NameAttributeOf(cells[0]), NameAttributeOf(cells[1]));
  EXPECT_EQ(manager->GetCoupleCount(), 2);
  // The test's own reference plus two for each of the two uses, one by the attribute and one by
  // the couple: 1 + 2 * 2 = 5.
  EXPECT_EQ(RefCount(empty.Get()), 5u);
}

TEST_F(NameManagerTest, NullNameFailsAndLeavesTheCellUnchanged) {
  EXPECT_EQ(manager->AddNameToCell(cells[0], nullptr), E_FAIL);
  // The lookup refuses the null name with code 100, and AddNameToCell reports the failed lookup
  // with 200 before it touches the cell.
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNAttributeManager::GetOrCreateAttributeFromName"},
                                        Trace{200, "TEVGNAttributeManager::AddNameToCell"}));
  EXPECT_EQ(cells[0]->GetAttributeCount(), 0);
  EXPECT_EQ(manager->GetCoupleCount(), 0);

  // A real attribute serves as the start value, so that null afterwards proves that the call wrote
  // to its out-argument.
  TEVNUVAttribute* sentinel = TEVGNNameAttribute::CreateEmpty();
  ASSERT_NE(sentinel, nullptr);
  auto* attribute = static_cast<TEVGNNameAttribute*>(sentinel);  // must be overwritten
  EXPECT_EQ(manager->GetOrCreateAttributeFromName(nullptr, attribute), E_FAIL);
  EXPECT_EQ(attribute, nullptr);
  // The call overwrites the pointer without releasing what it pointed to, so this reference is
  // still the test's to give back.
  sentinel->Release();
}

TEST_F(NameManagerTest, NullHandlesFailFirst) {
  NamePtr name = MakeName({"a"});
  TEVListPtrTEVCell found;
  TEVListPtrTEVGNName names;
  // It starts at a real name, so the null check after the loop shows that GetNameOfCell clears its
  // result even when the cell handle is null.
  TEVGNName* out = name.Get();
  struct Case {
    const char* trace;
    std::function<HRESULT()> call;
  };
  // Each call must stop at its own first check, code 100, without a trace from anything deeper.
  // TransferName gets two null handles here, so its 100 belongs to the source.
  const Case cases[] = {
      {"TEVGNAttributeManager::AddNameToCell",
       [&] { return manager->AddNameToCell(TEVCell_var(), name.Get()); }},
      {"TEVGNAttributeManager::GetNameOfCell", [&] { return manager->GetNameOfCell(TEVCell_var(), out); }},
      {"TEVGNAttributeManager::TransferName",
       [&] { return manager->TransferName(TEVCell_var(), TEVCell_var()); }},
      {"TEVGNAttributeManager::BatchGet", [&] { return manager->BatchGet(TEVBody_var(), found, &names); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    traces.Clear();
    EXPECT_EQ(c.call(), E_FAIL);
    EXPECT_THAT(traces.All(), ElementsAre(Trace{100, c.trace}));
  }
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(names.Size(), 0);
  // The failed AddNameToCell must not have stored a couple for a cell that does not exist; a
  // stored one would hold references on the name.
  EXPECT_EQ(RefCount(name.Get()), 1u);

  // A named source and a null target.
  ASSERT_EQ(manager->AddNameToCell(cells[0], name.Get()), S_OK);
  traces.Clear();
  // The source passes this time, so the target's check is reached, and it has a code of its own,
  // 200.
  EXPECT_EQ(manager->TransferName(cells[0], TEVCell_var()), E_FAIL);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{200, "TEVGNAttributeManager::TransferName"}));
}

TEST_F(NameManagerTest, AttributeAllocatorWithoutMemory) {
  NamePtr name = MakeName({"a"});
  // Makes the first allocation from here on fail and no later one, which is why the retry below
  // needs no reset.
  tev_test::SetNUVVirtualAllocationFailsAt(1);
  EXPECT_EQ(manager->AddNameToCell(cells[0], name.Get()), E_FAIL);
  // The failure was used up, so the error came from the attribute's allocation and not from an
  // earlier check.
  EXPECT_FALSE(tev_test::NUVVirtualAllocationFailurePending());
  EXPECT_THAT(traces.All(), ElementsAre(Trace{200, "TEVGNAttributeManager::GetOrCreateAttributeFromName"},
                                        Trace{200, "TEVGNAttributeManager::AddNameToCell"}));
  EXPECT_EQ(cells[0]->GetAttributeCount(), 0);
  EXPECT_EQ(manager->GetCoupleCount(), 0);
  // Neither an attribute nor a couple is left holding the name.
  EXPECT_EQ(RefCount(name.Get()), 1u);

  // Nothing was kept: the next try creates the attribute.
  EXPECT_EQ(manager->AddNameToCell(cells[0], name.Get()), S_OK);
  EXPECT_EQ(CellName(cells[0]), name.Get());
  EXPECT_EQ(manager->GetCoupleCount(), 1);
}

TEST_F(NameManagerTest, TableThatRefusesTheCouple) {
  NamePtr name = MakeName({"a"});
  // The number of live objects before the call. The new attribute must be gone again afterwards,
  // so the same number is expected.
  const long attributes = tev_test::LiveNUVVirtualObjects();
  // The attribute can be created this time, but the table refuses to store its couple. The switch
  // stays on for the second half of the test.
  tev_test::SetHashTableInsertFails(true);
  EXPECT_EQ(manager->AddNameToCell(cells[0], name.Get()), E_FAIL);
  // Code 400 tells the refused couple from a null name, 100, and from a failed allocation, 200.
  EXPECT_THAT(traces.All(), ElementsAre(Trace{400, "TEVGNAttributeManager::GetOrCreateAttributeFromName"},
                                        Trace{200, "TEVGNAttributeManager::AddNameToCell"}));
  EXPECT_EQ(cells[0]->GetAttributeCount(), 0);
  EXPECT_EQ(manager->GetCoupleCount(), 0);
  EXPECT_EQ(RefCount(name.Get()), 1u);
  EXPECT_EQ(tev_test::LiveNUVVirtualObjects(), attributes) << "the new attribute was freed";

  // Called alone, the lookup hands the unstored attribute to its caller, whose release frees it.
  traces.Clear();
  TEVGNNameAttribute* attribute = nullptr;
  // A failed call can still hand out an attribute, so a caller must release a non-null result even
  // on E_FAIL. AddNameToCell does so, which is why no object was left over above.
  EXPECT_EQ(manager->GetOrCreateAttributeFromName(name.Get(), attribute), E_FAIL);
  ASSERT_NE(attribute, nullptr);
  EXPECT_EQ(attribute->GetRefCount(), 1u);
  EXPECT_EQ(RefCount(name.Get()), 2u) << "the attribute's reference only";
  // This was the last reference: the attribute is destroyed and gives up its reference on the
  // name.
  EXPECT_EQ(attribute->Release(), 0u);
  EXPECT_EQ(RefCount(name.Get()), 1u);
  EXPECT_EQ(tev_test::LiveNUVVirtualObjects(), attributes);
}

TEST_F(NameManagerTest, LookupHandsOutOneReferencePerCall) {
  NamePtr name = MakeName({"a"});
  TEVGNNameAttribute* created = nullptr;
  ASSERT_EQ(manager->GetOrCreateAttributeFromName(name.Get(), created), S_OK);
  ASSERT_NE(created, nullptr);
  // The caller owns the reference it receives and has to release it, unlike the name that
  // GetNameOfCell lends.
  EXPECT_EQ(created->GetRefCount(), 2u) << "the couple's and the caller's";
  TEVGNNameAttribute* found = nullptr;
  ASSERT_EQ(manager->GetOrCreateAttributeFromName(name.Get(), found), S_OK);
  EXPECT_EQ(found, created);
  // Finding an existing attribute adds a reference just as creating one does, so callers need not
  // know which of the two happened.
  EXPECT_EQ(created->GetRefCount(), 3u);
  EXPECT_EQ(found->Release(), 2u);
  // The one reference left is the couple's, which the manager gives back when it is destroyed.
  EXPECT_EQ(created->Release(), 1u);
}

TEST_F(NameManagerTest, GetNameOfCellLendsTheName) {
  NamePtr name = MakeName({"a"});
  ASSERT_EQ(manager->AddNameToCell(cells[0], name.Get()), S_OK);
  // Taken before the read, so that the comparison below shows whether GetNameOfCell added a
  // reference.
  const ULONG count = RefCount(name.Get());
  TEVGNName* read = nullptr;
  EXPECT_EQ(manager->GetNameOfCell(cells[0], read), S_OK);
  EXPECT_EQ(read, name.Get());
  EXPECT_EQ(RefCount(name.Get()), count);
  // Reading needs no table: another manager reads the same name.
  ManagerPtr other(new TEVGNAttributeManager);
  EXPECT_EQ(other->GetNameOfCell(cells[0], read), S_OK);
  EXPECT_EQ(read, name.Get());
}

TEST_F(NameManagerTest, GetNameOfCellWithoutName) {
  // An attribute without a name, as the loader leaves it after a record it could not read.
  TEVNUVAttribute* empty = TEVGNNameAttribute::CreateEmpty();
  ASSERT_NE(empty, nullptr);
  ASSERT_EQ(cells[1]->PutAttribute(empty), S_OK);
  // The cell took its own reference in PutAttribute; with the creator's gone, the cell alone keeps
  // the attribute alive.
  empty->Release();

  struct Case {
    const char* label;
    int cell;
    int code;
  };
  // The codes tell the two causes apart: 200 when the cell has no name attribute, 300 when it has
  // one that holds no name.
  for (const Case& c : {Case{"no name attribute", 0, 200}, Case{"an attribute without a name", 1, 300}}) {
    SCOPED_TRACE(c.label);
    traces.Clear();
    NamePtr sentinel = MakeName({"sentinel"});
    TEVGNName* read = sentinel.Get();  // must be overwritten
    EXPECT_EQ(manager->GetNameOfCell(cells[c.cell], read), E_FAIL);
    EXPECT_EQ(read, nullptr);
    EXPECT_THAT(traces.All(), ElementsAre(Trace{c.code, "TEVGNAttributeManager::GetNameOfCell"}));
  }
}

TEST_F(NameManagerTest, TransferNameSharesTheSourceAttribute) {
  NamePtr name = MakeName({"a"});
  ASSERT_EQ(manager->AddNameToCell(cells[0], name.Get()), S_OK);
  TEVNUVAttribute* attribute = NameAttributeOf(cells[0]);
  // The count before the transfer. Sharing an attribute must leave the name's count as it was.
  const ULONG nameCount = RefCount(name.Get());
  ASSERT_EQ(manager->TransferName(cells[0], cells[1]), S_OK);
  // The source keeps its attribute: the name is passed on, not moved away.
  EXPECT_EQ(NameAttributeOf(cells[0]), attribute);
  EXPECT_EQ(NameAttributeOf(cells[1]), attribute);
  EXPECT_EQ(attribute->GetRefCount(), 3u) << "two cells and the couple";
  EXPECT_EQ(RefCount(name.Get()), nameCount);
  // The transfer works on the attribute directly, so it adds no couple to the table.
  EXPECT_EQ(manager->GetCoupleCount(), 1);
  TEVGNName* source = nullptr;
  TEVGNName* target = nullptr;
  EXPECT_EQ(manager->GetNameOfCell(cells[0], source), S_OK);
  EXPECT_EQ(manager->GetNameOfCell(cells[1], target), S_OK);
  EXPECT_EQ(source, target);
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(NameManagerTest, TransferNameFromAnUnnamedCellLeavesTheTarget) {
  NamePtr name = MakeName({"a"});
  ASSERT_EQ(manager->AddNameToCell(cells[1], name.Get()), S_OK);
  // The target already has a name, which would show if a failing transfer cleared or replaced it.
  TEVNUVAttribute* before = NameAttributeOf(cells[1]);
  EXPECT_EQ(manager->TransferName(cells[0], cells[1]), E_FAIL);
  // Code 300 stands for a source without a name, after both handles passed their checks with 100
  // and 200.
  EXPECT_THAT(traces.All(), ElementsAre(Trace{300, "TEVGNAttributeManager::TransferName"}));
  EXPECT_EQ(NameAttributeOf(cells[1]), before);
  EXPECT_EQ(NameAttributeOf(cells[0]), nullptr);
}

// Sets which objects the body reports and which cells are named, so that each test controls what
// BatchGet meets and in what order.
class BatchGetTest : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    // The names x, y and z stand at indices 0 to 2. They are on no cell until a test calls Name.
    for (const char* text : {"x", "y", "z"}) names.push_back(MakeName({text}));
  }
  // Objects go in by their base type, so a test can also add a null or something that is not a
  // cell. A failed ASSERT leaves this helper, not the calling test.
  void Expect(const std::vector<TEVBaseUnknown*>& iObjects) {
    TEVListPtrTEVCell expected;
    for (TEVBaseUnknown* object : iObjects) expected.AppendObject(object);
    ASSERT_EQ(body->SetExpectedCells(expected), S_OK);
  }
  // A borrowed pointer: the cells array keeps the object alive.
  TEVBaseUnknown* Cell(int iCell) const { return cells[static_cast<std::size_t>(iCell)].GetPointer(); }
  // Puts name number iName on cell number iCell; both count from 0, unlike the lists, which count
  // from 1.
  void Name(int iCell, int iName) {
    ASSERT_EQ(manager->AddNameToCell(cells[iCell], names[iName].Get()), S_OK);
  }

  std::vector<NamePtr> names;
};

TEST_F(BatchGetTest, WithoutNamesListOnlyFillsTheCells) {
  Expect({Cell(2), Cell(0)});  // unnamed: the names are not read
  TEVListPtrTEVCell found;
  EXPECT_EQ(manager->BatchGet(body, found, nullptr), S_OK);
  ASSERT_EQ(found.Size(), 2);
  // List positions start at 1, and the order is the one given to Expect, not that of the cells
  // array.
  EXPECT_EQ(found[1], cells[2].GetPointer());
  EXPECT_EQ(found[2], cells[0].GetPointer());
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(BatchGetTest, AppendsTheNamesInCellOrderBehindTheList) {
  Name(0, 0);
  Name(1, 1);
  Name(2, 2);
  Expect({Cell(2), Cell(0), Cell(1)});
  NamePtr earlier = MakeName({"earlier"});
  TEVListPtrTEVCell found;
  TEVListPtrTEVGNName read;
  // With one entry already in the list, the new names must appear at 2 to 4. A list that was
  // cleared first would end with a size of 3.
  read.Append(earlier.Get());
  EXPECT_EQ(manager->BatchGet(body, found, &read), S_OK);
  ASSERT_EQ(read.Size(), 4);
  EXPECT_EQ(read[1], earlier.Get());
  // The order 2, 0, 1 repeats that of the expected cells, so a name can be matched to its cell by
  // position.
  EXPECT_EQ(read[2], names[2].Get());
  EXPECT_EQ(read[3], names[0].Get());
  EXPECT_EQ(read[4], names[1].Get());
  for (const NamePtr& name : names) EXPECT_EQ(RefCount(name.Get()), 3u) << "lent: no reference added";
  EXPECT_EQ(found.Size(), 3);
}

TEST_F(BatchGetTest, BodyWithoutExpectedCells) {
  TEVListPtrTEVCell found;
  TEVListPtrTEVGNName read;
  // A body that reports no cells is no error: both lists stay empty and nothing is traced.
  EXPECT_EQ(manager->BatchGet(body, found, &read), S_OK);
  EXPECT_EQ(found.Size(), 0);
  EXPECT_EQ(read.Size(), 0);
  EXPECT_THAT(traces.All(), IsEmpty());
}

// A failure keeps the cells and the names read before the failing entry.
TEST_F(BatchGetTest, StopsAtTheFirstEntryWithoutName) {
  const TEVGeometry_var point = TEVGeometry::Create();
  ASSERT_TRUE(point);
  // Cells 0 and 1 get names and cell 2 stays without one, to serve as the failing entry.
  Name(0, 0);
  Name(1, 1);
  struct Case {
    const char* label;
    std::vector<TEVBaseUnknown*> objects;
    std::vector<Trace> chain;
    int read;
  };
  // An unnamed cell fails inside GetNameOfCell, so BatchGet's 300 follows a deeper trace. An entry
  // that is null or no cell is refused before that call, with 200 alone. In the second case
  // Cell(1) gives one name, the point stops the loop, and Cell(0) is not reached although it has a
  // name.
  const Case cases[] = {
      {"an unnamed third cell",
       {Cell(0), Cell(1), Cell(2)},
       {Trace{200, "TEVGNAttributeManager::GetNameOfCell"}, Trace{300, "TEVGNAttributeManager::BatchGet"}},
       2},
      {"an object that is not a cell",
       {Cell(1), point.GetPointer(), Cell(0)},
       {Trace{200, "TEVGNAttributeManager::BatchGet"}},
       1},
      {"a null entry", {nullptr, Cell(0)}, {Trace{200, "TEVGNAttributeManager::BatchGet"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Expect(c.objects);
    traces.Clear();
    TEVListPtrTEVCell found;
    TEVListPtrTEVGNName read;
    EXPECT_EQ(manager->BatchGet(body, found, &read), E_FAIL);
    EXPECT_EQ(traces.All(), c.chain);
    // The cell list is filled before the names are read, so it is complete even on failure and
    // includes the entry that caused it.
    EXPECT_EQ(found.Size(), static_cast<int>(c.objects.size()));
    ASSERT_EQ(read.Size(), c.read);
    // Up to the failure the lists run in parallel: read[i] is the name of found[i].
    for (int i = 1; i <= c.read; ++i) EXPECT_EQ(read[i], CellName(TEVCell_var(found[i])));
  }
}

TEST_F(NameManagerTest, AddRefAndReleaseOfTheManager) {
  NamePtr a = MakeName({"a"}), b = MakeName({"b"});
  ASSERT_EQ(manager->AddNameToCell(cells[0], a.Get()), S_OK);
  ASSERT_EQ(manager->AddNameToCell(cells[1], b.Get()), S_OK);
  // The first and third cell share a name, so its attribute has one more holder than that of b.
  ASSERT_EQ(manager->AddNameToCell(cells[2], a.Get()), S_OK);
  TEVNUVAttribute* attributeA = NameAttributeOf(cells[0]);
  TEVNUVAttribute* attributeB = NameAttributeOf(cells[1]);
  EXPECT_EQ(RefCount(a.Get()), 3u);
  // Two cells and the couple. The couple's reference is the one that must disappear with the
  // manager.
  EXPECT_EQ(attributeA->GetRefCount(), 3u);

  // Takes the pointer out of the fixture's smart pointer, which would otherwise release the
  // manager once more after the last Release below.
  TEVGNNameManager* counted = manager.Detach();
  EXPECT_EQ(counted->AddRef(), 2u);
  EXPECT_EQ(counted->Release(), 1u);
  // The manager is destroyed here and must not be used again; the checks below read the cells and
  // counts alone.
  EXPECT_EQ(counted->Release(), 0u);

  // Each couple's name lost its reference and each attribute its creation reference; the cells keep
  // their attributes and names.
  EXPECT_EQ(RefCount(a.Get()), 2u);
  EXPECT_EQ(RefCount(b.Get()), 2u);
  // The couple is gone and the cells remain: 3 - 1 = 2 for the attribute of a, and 2 - 1 = 1 for
  // that of b.
  EXPECT_EQ(attributeA->GetRefCount(), 2u);
  EXPECT_EQ(attributeB->GetRefCount(), 1u);
  EXPECT_EQ(NameAttributeOf(cells[2]), attributeA);
  EXPECT_EQ(CellName(cells[0]), a.Get());
  EXPECT_EQ(CellName(cells[1]), b.Get());
  EXPECT_EQ(CellName(cells[2]), a.Get());
}

TEST_F(NameManagerTest, CopyCellListAppendsADistinctCopyEachTime) {
  TEVListPtrTEVCell given;
  given.Append(cells[2].GetPointer());
  given.Append(cells[0].GetPointer());
  TEVListPtrNUVVoidP copies;
  copies.Append(nullptr);  // what the list held before stays first
  EXPECT_EQ(manager->CopyCellList(given, copies), S_OK);
  // The source list grows between the calls, so a copy that shared its storage would show three
  // cells in the first result too.
  given.Append(cells[1].GetPointer());
  EXPECT_EQ(manager->CopyCellList(given, copies), S_OK);
  ASSERT_EQ(copies.Size(), 3);
  const TEVListPtrNUVVoidP& appended = copies;
  EXPECT_EQ(appended[1], nullptr);
  // The list holds untyped pointers, so the cast must name the type that CopyCellList created.
  auto* first = static_cast<TEVListPtrTEVCell*>(appended[2]);
  auto* second = static_cast<TEVListPtrTEVCell*>(appended[3]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(first, &given);
  ASSERT_EQ(first->Size(), 2) << "a copy of the list at the time of the call";
  EXPECT_EQ((*first)[1], cells[2].GetPointer());
  EXPECT_EQ((*first)[2], cells[0].GetPointer());
  ASSERT_EQ(second->Size(), 3);
  EXPECT_EQ((*second)[3], cells[1].GetPointer());
  delete first;  // the receiving list's owner deletes the copies through the list class
  delete second;
}

// The manager's builder is the exported one: same names, same traces, same content afterwards, and the
// out-argument left as it was for an empty content.
TEST_F(NameManagerTest, BuildFromContentIsTheNameBuilder) {
  // Besides plain texts, the contents cover a repeated string, no strings at all, a single empty
  // text, and an empty text after a good one.
  const std::vector<std::vector<const char*>> contents = {{"a"}, {"b", "a", "b"}, {}, {""}, {"a", ""}};
  for (const std::vector<const char*>& strings : contents) {
    SCOPED_TRACE(::testing::PrintToString(strings));
    // Each builder gets a list of its own, so that a change one makes to its argument cannot
    // affect the other. The sizes left afterwards are compared below.
    TEVListValTEVUnicodeString byName, byManager;
    for (const char* s : strings) {
      byName.Append(TEVUnicodeString(s));
      byManager.Append(TEVUnicodeString(s));
    }
    NamePtr sentinel = MakeName({"sentinel"});
    // Both out-arguments start at the same name, so after a failure they can be compared with each
    // other whether the builder left them alone or cleared them.
    TEVGNName* fromName = sentinel.Get();
    TEVGNName* fromManager = sentinel.Get();
    traces.Clear();
    // The exported builder runs first, and its result and traces become the expected values. The
    // test thus pins agreement between the two, not particular codes.
    const HRESULT expected = TEVGNName::BuildFromContent(byName, fromName);
    const std::vector<Trace> expectedTraces = traces.All();
    traces.Clear();
    EXPECT_EQ(manager->BuildFromContent(byManager, fromManager), expected);
    EXPECT_EQ(traces.All(), expectedTraces);
    EXPECT_EQ(byManager.Size(), byName.Size());
    if (SUCCEEDED(expected)) {
      ASSERT_NE(fromManager, nullptr);
      // The two results are separate objects, so their printed content is compared instead of
      // their addresses.
      std::ostringstream a, b;
      EXPECT_EQ(fromName->Dump(a), S_OK);
      EXPECT_EQ(fromManager->Dump(b), S_OK);
      EXPECT_EQ(b.str(), a.str());
      // Each builder hands its caller a reference, so both names have to be released here.
      fromName->Release();
      fromManager->Release();
    } else {
      EXPECT_EQ(fromManager, fromName);
      // That the pointer stays untouched is required for an empty list; for the other failures it
      // is enough that both builders leave the same value.
      if (strings.empty()) {
        EXPECT_EQ(fromManager, sentinel.Get());
      }
    }
  }
}

}  // namespace
