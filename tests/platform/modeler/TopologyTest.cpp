#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <sstream>
#include <vector>

#include "LiveObjects.h"
#include "ModelerFixture.h"
#include "TEVBody.h"
#include "TEVCellHashTable.h"
#include "TEVListPtrNUVVoidP.h"
#include "TEVListPtrTEVGeometry.h"
#include "TEVPGMCXTools.h"

using ::testing::ElementsAre;

namespace {

class TopologyTest : public ModelerTest {
 protected:
  void SetUp() override {
    ModelerTest::SetUp();
    body = TEVBody::Create();
    for (int dimension : {0, 1, 2}) cells.push_back(body->CreateCell(dimension));
  }
  void TearDown() override {
    cells.clear();
    body = TEVBody_var();
    ModelerTest::TearDown();
  }

  TEVListPtrTEVCell List(const std::vector<TEVCell*>& iCells) {
    TEVListPtrTEVCell list;
    for (TEVCell* cell : iCells) list.Append(cell);
    return list;
  }
  std::vector<TEVCell*> Entries(const TEVListPtrTEVCell& iList) {
    std::vector<TEVCell*> out;
    for (int i = 1; i <= iList.Size(); ++i) out.push_back(iList[i]);
    return out;
  }

  TEVBody_var body;
  std::vector<TEVCell*> cells;
};

}  // namespace

TEST_F(TopologyTest, BodyMakesCellsInOrderAndRefusesOtherDimensions) {
  EXPECT_EQ(body->GetCellCount(), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(body->GetCell(i), cells[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(body->GetCell(i)->GetTag(), i);
    EXPECT_EQ(body->GetCell(i)->GetDimension(), i - 1);
    EXPECT_TRUE(body->GetCell(i)->BelongsTo(body.GetPointer()));
  }
  EXPECT_EQ(body->CreateCell(-1), nullptr);
  EXPECT_EQ(body->CreateCell(4), nullptr);
  EXPECT_EQ(body->GetCellCount(), 3);
  TEVListPtrTEVCell all;
  all.Append(cells[0]);  // replaced, not appended to
  body->GetCells(all);
  EXPECT_EQ(Entries(all), cells);
  EXPECT_DEATH((void)body->GetCell(4), "TEVBody cells");
}

TEST_F(TopologyTest, ExpectedCellsAreReportedInTheOrderSet) {
  TEVListPtrTEVCell reported = List({cells[0]});
  EXPECT_EQ(TEVPGMCXTools::GetExpectedCellsForReporting(body, reported, 0, 0), S_OK);
  EXPECT_EQ(reported.Size(), 0);  // nothing expected yet; the old content is gone

  ASSERT_EQ(body->SetExpectedCells(List({cells[2], nullptr, cells[0]})), S_OK);
  EXPECT_EQ(TEVPGMCXTools::GetExpectedCellsForReporting(body, reported, 0, 0), S_OK);
  EXPECT_THAT(Entries(reported), ElementsAre(cells[2], nullptr, cells[0]));

  EXPECT_EQ(TEVPGMCXTools::GetExpectedCellsForReporting(TEVBody_var(), reported, 0, 0), E_FAIL);
  EXPECT_EQ(reported.Size(), 0);
  EXPECT_EQ(TEVPGMCXTools::GetExpectedCellsForReporting(body, reported, 1, 0), E_FAIL);
}

TEST_F(TopologyTest, ExpectedCellsMustBelongToTheBody) {
  TEVBody_var other = TEVBody::Create();
  TEVCell* foreign = other->CreateCell(0);
  ASSERT_EQ(body->SetExpectedCells(List({cells[1]})), S_OK);
  EXPECT_EQ(body->SetExpectedCells(List({cells[0], foreign})), E_FAIL);
  TEVListPtrTEVCell expected;
  body->GetExpectedCells(expected);
  EXPECT_THAT(Entries(expected), ElementsAre(cells[1]));

  // A cell that outlived its body belongs to none, even to a body made at the same address.
  TEVCell_var survivor(foreign);
  other = TEVBody_var();
  EXPECT_TRUE(survivor->BelongsTo(nullptr));
  TEVBody_var fresh = TEVBody::Create();
  EXPECT_EQ(fresh->SetExpectedCells(List({survivor.GetPointer()})), E_FAIL);
}

TEST_F(TopologyTest, TypedListsReadAndWriteTypedPointers) {
  TEVListPtrTEVGeometry objects;
  TEVGeometry_var point = TEVGeometry::Create();
  EXPECT_EQ(objects.Append(cells[0]), 1);
  EXPECT_EQ(objects.Append(point.GetPointer()), 2);
  objects[1] = cells[2];  // written through the entry reference
  TEVGeometry* first = objects[1];
  EXPECT_EQ(first, cells[2]);
  EXPECT_EQ(objects[2]->GetClassMeta(), TEVGeometry::MetaObject());
  objects[2] = objects[1];
  EXPECT_EQ(static_cast<TEVGeometry*>(objects[2]), cells[2]);
  EXPECT_EQ(objects.Locate(cells[2], 2), 2);

  const TEVListPtrTEVGeometry copy(objects);
  EXPECT_EQ(copy[1], cells[2]);
  EXPECT_EQ(copy != objects, 0);
  EXPECT_DEATH((void)objects[3], "TEVRawCollPV");
  EXPECT_DEATH((void)copy[0], "TEVRawCollPV");

  TEVListPtrNUVVoidP untyped;
  int value = 7;
  EXPECT_EQ(untyped.Append(&value), 1);
  EXPECT_EQ(static_cast<void*>(untyped[1]), &value);

  // Deleting a derived list through the cell list runs the derived destructor.
  struct Derived : TEVListPtrTEVCell {
    explicit Derived(bool& oDestroyed) : destroyed(oDestroyed) {}
    ~Derived() override { destroyed = true; }
    bool& destroyed;
  };
  bool destroyed = false;
  TEVListPtrTEVCell* list = new Derived(destroyed);
  delete list;
  EXPECT_TRUE(destroyed);
}

TEST_F(TopologyTest, CellHashTableIsASetOfCells) {
  TEVCellHashTable set(0, TEVCellHashTable::HashKeyFunction, TEVCellHashTable::CompareFunction);
  EXPECT_EQ(set.Locate(cells[0]), nullptr);
  EXPECT_EQ(set.Insert(cells[0]), 1);
  EXPECT_EQ(set.Insert(cells[1]), 1);
  EXPECT_EQ(set.Insert(cells[0]), 0);
  EXPECT_EQ(set.Insert(nullptr), 0);
  EXPECT_EQ(set.Size(), 2);
  EXPECT_EQ(set.Locate(cells[0]), cells[0]);
  EXPECT_EQ(set.Locate(cells[1]), cells[1]);
  EXPECT_EQ(set.Locate(cells[2]), nullptr);
  EXPECT_EQ(set.Locate(nullptr), nullptr);

  // Every cell in one bucket: the compare function still tells them apart.
  TEVCellHashTable clashing(
      0, [](void*) { return 7u; }, TEVCellHashTable::CompareFunction);
  for (TEVCell* cell : cells) EXPECT_EQ(clashing.Insert(cell), 1);
  for (TEVCell* cell : cells) EXPECT_EQ(clashing.Locate(cell), cell);
}

TEST_F(TopologyTest, CellHashTableGrowsAndEmpties) {
  // Many cells, through several doublings, with a size hint and without; a key function that gives
  // consecutive small keys as well as the modeler's own.
  TEVBody_var many = TEVBody::Create();
  std::vector<TEVCell_var> owned;
  for (int i = 0; i < 5000; ++i) owned.emplace_back(many->CreateCell(i % 4));
  struct Case {
    int hint;
    TEVCellHashTable::PFHash hash;
  };
  const Case cases[] = {
      {0, TEVCellHashTable::HashKeyFunction},
      {3, TEVCellHashTable::HashKeyFunction},
      {0, [](void* c) { return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(c) % 97); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    TEVCellHashTable set(c.hint, c.hash, TEVCellHashTable::CompareFunction);
    for (std::size_t i = 0; i < owned.size(); i += 2) ASSERT_EQ(set.Insert(owned[i].GetPointer()), 1);
    EXPECT_EQ(set.Size(), 2500);
    for (std::size_t i = 0; i < owned.size(); ++i) {
      TEVCell* cell = owned[i].GetPointer();
      EXPECT_EQ(set.Locate(cell), i % 2 == 0 ? cell : nullptr);
    }
    EXPECT_EQ(set.Insert(owned[0].GetPointer()), 0);
    set.RemoveAll();
    EXPECT_EQ(set.Size(), 0);
    EXPECT_EQ(set.Locate(owned[0].GetPointer()), nullptr);
    EXPECT_EQ(set.Insert(owned[1].GetPointer()), 1);
    EXPECT_EQ(set.Locate(owned[1].GetPointer()), owned[1].GetPointer());
  }
}

TEST_F(TopologyTest, AttachingCountsReferencesAndKeepsOneAttributePerIdentifier) {
  TestTagAttribute* first = TestTagAttribute::Make("a", 1);
  TestTagAttribute* second = TestTagAttribute::Make("b", 2);
  TEVCell* cell = cells[0];

  EXPECT_EQ(cell->FindAttribute(&TestTagAttribute::Id()), nullptr);
  ASSERT_EQ(cell->PutAttribute(first), S_OK);
  EXPECT_EQ(first->GetRefCount(), 2u);
  EXPECT_EQ(first->puts, 1);
  EXPECT_EQ(cell->FindAttribute(&TestTagAttribute::Id()), first);
  EXPECT_EQ(first->GetRefCount(), 2u);  // the lookup adds none

  ASSERT_EQ(cell->PutAttribute(first), S_OK);  // already carried: no change
  EXPECT_EQ(first->GetRefCount(), 2u);
  EXPECT_EQ(first->puts, 1);

  ASSERT_EQ(cells[1]->PutAttribute(first), S_OK);  // shared by two cells
  EXPECT_EQ(first->GetRefCount(), 3u);

  ASSERT_EQ(cell->PutAttribute(second), S_OK);  // replaces
  EXPECT_EQ(cell->FindAttribute(&TestTagAttribute::Id()), second);
  EXPECT_EQ(cell->GetAttributeCount(), 1);
  EXPECT_EQ(second->GetRefCount(), 2u);
  EXPECT_EQ(first->GetRefCount(), 2u);

  auto* transient = new TestTransientAttribute();
  ASSERT_EQ(cell->PutAttribute(transient), S_OK);  // another identifier: carried beside
  EXPECT_EQ(cell->GetAttributeCount(), 2);
  EXPECT_EQ(cell->GetAttributeAt(2), transient);
  EXPECT_EQ(cell->FindAttribute(&TestTransientAttribute::Id()), transient);
  EXPECT_EQ(cell->FindAttribute(nullptr), nullptr);
  EXPECT_EQ(cell->PutAttribute(nullptr), E_FAIL);

  EXPECT_EQ(first->Release(), 1u);
  EXPECT_EQ(second->Release(), 1u);
  EXPECT_EQ(transient->Release(), 1u);
  // The fixture's teardown checks that destroying the body frees all three.
}

TEST_F(TopologyTest, ReplacingTheLastReferenceFreesTheOldAttribute) {
  TestTagAttribute* first = TestTagAttribute::Make("a", 1);
  ASSERT_EQ(cells[0]->PutAttribute(first), S_OK);
  first->Release();  // the cell's is now the only one
  const long live = tev_test::LiveNUVVirtualObjects();
  TestTagAttribute* second = TestTagAttribute::Make("b", 2);
  ASSERT_EQ(cells[0]->PutAttribute(second), S_OK);
  second->Release();
  EXPECT_EQ(tev_test::LiveNUVVirtualObjects(), live);  // one made, one freed
  EXPECT_EQ(cells[0]->FindAttribute(&TestTagAttribute::Id()), second);
  EXPECT_EQ(second->GetRefCount(), 1u);
}

TEST_F(TopologyTest, AttributeDefaultsArePlain) {
  TestTagAttribute* attribute = TestTagAttribute::Make("a", 1);
  EXPECT_EQ(attribute->IsPersistent(), 0);
  EXPECT_EQ(attribute->IsClonableAttribute(), 0);
  EXPECT_EQ(attribute->IsStreamable(), 1);
  EXPECT_EQ(attribute->IsDirty(), 1);
  EXPECT_STREQ(attribute->GetMetaClass()->GetClassName(), "TEVNUVVirtual");
  EXPECT_EQ(attribute->GetDynamicMemoryBytes(), 0u);
  TEVListPtrNUVVoidP clones;
  attribute->ReportClonableAttributes(clones);
  EXPECT_EQ(clones.Size(), 0);
  std::ostringstream dump;
  attribute->Dump(dump);
  EXPECT_EQ(dump.str(), "TestTagAttribute attribute, count 1\n");
  EXPECT_EQ(attribute->AddRef(), 2u);
  EXPECT_EQ(attribute->Release(), 1u);
  EXPECT_EQ(attribute->Release(), 0u);
}

TEST_F(TopologyTest, RemovingAnAttributeReleasesTheCellsReferenceOnly) {
  TestTagAttribute* shared = TestTagAttribute::Make("a", 1);
  auto* transient = new TestTransientAttribute();
  ASSERT_EQ(cells[0]->PutAttribute(shared), S_OK);
  ASSERT_EQ(cells[0]->PutAttribute(transient), S_OK);
  ASSERT_EQ(cells[1]->PutAttribute(shared), S_OK);
  transient->Release();  // the cell's reference is now the only one
  ASSERT_EQ(shared->GetRefCount(), 3u);

  EXPECT_EQ(cells[0]->RemoveAttribute(&TestTagAttribute::Id()), S_OK);
  EXPECT_EQ(cells[0]->FindAttribute(&TestTagAttribute::Id()), nullptr);
  EXPECT_EQ(shared->GetRefCount(), 2u);
  EXPECT_EQ(cells[1]->FindAttribute(&TestTagAttribute::Id()), shared);  // the other cell keeps it
  ASSERT_EQ(cells[0]->GetAttributeCount(), 1);
  EXPECT_EQ(cells[0]->GetAttributeAt(1), transient);

  // Nothing left of that identifier, or no identifier: refused, nothing changes.
  EXPECT_EQ(cells[0]->RemoveAttribute(&TestTagAttribute::Id()), E_FAIL);
  EXPECT_EQ(cells[2]->RemoveAttribute(&TestTagAttribute::Id()), E_FAIL);
  EXPECT_EQ(cells[0]->RemoveAttribute(nullptr), E_FAIL);
  EXPECT_EQ(cells[0]->GetAttributeCount(), 1);
  EXPECT_EQ(shared->GetRefCount(), 2u);

  // Taking off the last reference frees the attribute; the cell can carry one again.
  const long live = tev_test::LiveNUVVirtualObjects();
  EXPECT_EQ(cells[0]->RemoveAttribute(&TestTransientAttribute::Id()), S_OK);
  EXPECT_EQ(tev_test::LiveNUVVirtualObjects(), live - 1);
  EXPECT_EQ(cells[0]->GetAttributeCount(), 0);
  ASSERT_EQ(cells[0]->PutAttribute(shared), S_OK);
  EXPECT_EQ(cells[0]->FindAttribute(&TestTagAttribute::Id()), shared);
  shared->Release();
}

TEST_F(TopologyTest, ExpectedObjectsMayBeOtherObjectsWhichTheBodyHolds) {
  TEVGeometry_var point = TEVGeometry::Create();
  TEVBody_var other = TEVBody::Create();
  TEVListPtrTEVCell expected = List({cells[2]});
  expected.AppendObject(point.GetPointer());
  expected.AppendObject(other.GetPointer());  // a body is not a cell either
  expected.Append(nullptr);
  expected.Append(cells[0]);
  ASSERT_EQ(body->SetExpectedCells(expected), S_OK);
  EXPECT_EQ(point->GetRefCount(), 2u);
  EXPECT_EQ(other->GetRefCount(), 2u);

  // The test lets go of the point: the body keeps it alive for as long as it lists it.
  TEVGeometry* pointObject = point.GetPointer();
  point = TEVGeometry_var();
  TEVListPtrTEVCell reported;
  ASSERT_EQ(TEVPGMCXTools::GetExpectedCellsForReporting(body, reported, 0, 0), S_OK);
  EXPECT_THAT(Entries(reported), ElementsAre(cells[2], nullptr, nullptr, nullptr, cells[0]));
  EXPECT_EQ(reported.GetObjectAt(2), pointObject);
  EXPECT_EQ(reported.GetObjectAt(3), other.GetPointer());
  EXPECT_EQ(reported.GetObjectAt(4), nullptr);
  EXPECT_TRUE(!TEVCell_var(reported[2]));  // what a checker meets: a null cell handle
  EXPECT_FALSE(!TEVCell_var(reported[1]));

  // The body itself is refused, and so the list stays as it was.
  TEVListPtrTEVCell withItself;
  withItself.AppendObject(body.GetPointer());
  EXPECT_EQ(body->SetExpectedCells(withItself), E_FAIL);
  EXPECT_EQ(body->GetExpectedCellCount(), 5);
  EXPECT_EQ(body->GetRefCount(), 1u);

  const long live = tev_test::LiveBaseUnknownObjects();
  ASSERT_EQ(body->SetExpectedCells(TEVListPtrTEVCell()), S_OK);
  EXPECT_EQ(tev_test::LiveBaseUnknownObjects(), live - 1);  // the point is freed
  EXPECT_EQ(other->GetRefCount(), 1u);
}

TEST_F(TopologyTest, ListEntriesBuildHandlesAndPrintAsPointers) {
  TEVGeometry_var point = TEVGeometry::Create();
  TEVListPtrTEVCell list = List({cells[0], nullptr});
  list.AppendObject(point.GetPointer());

  TEVCell_var first = list[1];  // copy-initialisation through the entry
  EXPECT_EQ(first.GetPointer(), cells[0]);
  EXPECT_EQ(cells[0]->GetRefCount(), 2u);
  first = list[2];
  EXPECT_TRUE(!first);
  EXPECT_EQ(cells[0]->GetRefCount(), 1u);
  first = list[1];
  TEVGeometry_var asGeometry = list[1];  // into a handle of a base class
  EXPECT_EQ(asGeometry.GetPointer(), cells[0]);
  TEVBaseUnknown_var notACell = list[3];  // an entry reads as a cell, so not one reads as null
  EXPECT_TRUE(!notACell);
  EXPECT_TRUE(list[1] == cells[0]);
  EXPECT_TRUE(list[1] != list[3]);

  // Copying an entry copies its object, whatever its class.
  list[2] = list[3];
  EXPECT_EQ(list.GetObjectAt(2), point.GetPointer());
  EXPECT_EQ(static_cast<TEVCell*>(list[2]), nullptr);

  EXPECT_EQ(::testing::PrintToString(list[1]), ::testing::PrintToString(static_cast<const void*>(cells[0])));
  TEVListPtrTEVCell nulls = List({nullptr});
  EXPECT_EQ(::testing::PrintToString(nulls[1]), "NULL");
  EXPECT_EQ(::testing::PrintToString(list[3]),
            ::testing::PrintToString(static_cast<const void*>(point.GetPointer())) +
                " (an object not of the list's class)");
}

TEST_F(TopologyTest, AttachingWithoutMemoryLeavesTheAttributeAsItWas) {
  TestTagAttribute* tag = TestTagAttribute::Make("a", 1);
  TEVCell* cell = cells[0];
  // The cell's first attribute is kept in the cell itself: with one there, the next needs the list.
  auto* transient = new TestTransientAttribute();
  ASSERT_EQ(cell->PutAttribute(transient), S_OK);
  transient->Release();
  bool threw = false;
  LiveObjects::FailAfter(0);  // the cell's list of attributes cannot grow
  try {
    (void)cell->PutAttribute(tag);
  } catch (const std::bad_alloc&) {
    threw = true;
  }
  if (!LiveObjects::StopFailing()) {
    tag->Release();
    GTEST_SKIP() << "allocations cannot be made to fail in this build";
  }
  EXPECT_TRUE(threw);
  EXPECT_EQ(tag->GetRefCount(), 1u);  // not counted by a cell that does not hold it
  EXPECT_EQ(cell->FindAttribute(&TestTagAttribute::Id()), nullptr);
  EXPECT_EQ(cell->GetAttributeCount(), 1);
  EXPECT_EQ(cell->GetAttributeAt(1), transient);
  tag->Release();
}
