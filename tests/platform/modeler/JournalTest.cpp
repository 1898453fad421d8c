/*
 * Tests the journal, an ordered list of entries that may each carry an item with a type, input
 * objects, output objects and an optional text. Items are appended and filled first and read back
 * by walking with Next. Calling Tass then makes the journal final: additions are refused from
 * there on, while reading goes on working.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "ModelerFixture.h"
#include "TEVBody.h"
#include "TEVNUVJournalList.h"

using ::testing::ElementsAre;

namespace {

class JournalTest : public ModelerTest {};

// Copies the list into a vector for the matchers; its positions run from 1 to Size().
std::vector<TEVGeometry*> Entries(const TEVListPtrTEVGeometry& iList) {
  std::vector<TEVGeometry*> out;
  for (int i = 1; i <= iList.Size(); ++i) out.push_back(iList[i]);
  return out;
}

// The items of the journal as Next visits them, null for an entry without item.
std::vector<TEVNUVJournalItem*> Walk(const TEVNUVJournalList& iJournal) {
  // Next(nullptr) gives the first entry and null ends the walk. The loop tests the entry and not
  // its item, so an entry without item does not stop it.
  std::vector<TEVNUVJournalItem*> items;
  for (TEVNUVJournal* entry = iJournal.Next(nullptr); entry; entry = iJournal.Next(entry))
    items.push_back(entry->GetItem());
  return items;
}

}  // namespace

TEST_F(JournalTest, NextVisitsEveryEntryInOrderIncludingThoseWithoutItem) {
  TEVNUVJournalList journal;
  EXPECT_EQ(journal.Next(nullptr), nullptr);
  TEVNUVJournalItem* first = journal.AppendItem(kTEVNUVItemCreate);
  ASSERT_NE(journal.AppendEntry(), nullptr);
  TEVNUVJournalItem* third = journal.AppendItem(kTEVNUVItemKeep);
  EXPECT_EQ(journal.GetEntryCount(), 3);
  EXPECT_THAT(Walk(journal), ElementsAre(first, nullptr, third));

  TEVNUVJournalList other;
  other.AppendEntry();
  EXPECT_EQ(journal.Next(other.Next(nullptr)), nullptr);  // an entry of another journal
}

TEST_F(JournalTest, ItemsKeepAnyIntegerType) {
  TEVNUVJournalList journal;
  // Includes both ends of the int range and numbers between the named types: the type is stored as
  // given, without a range check.
  const std::vector<int> types = {INT_MIN, -1, 0, kTEVNUVItemCreate, 22, kTEVNUVItemMerge, 26, INT_MAX};
  for (int type : types) journal.AppendItem(type);
  std::vector<int> read;
  for (TEVNUVJournalItem* item : Walk(journal)) read.push_back(item->GetType());
  EXPECT_EQ(read, types);
}

TEST_F(JournalTest, ItemsListCellsAndOtherObjectsAndKeepThemAlive) {
  TEVNUVJournalList journal;
  TEVNUVJournalItem* item = journal.AppendItem(kTEVNUVItemCreate);
  TEVCell* cell = nullptr;
  TEVGeometry* point = nullptr;
  {
    TEVBody_var body = TEVBody::Create();
    cell = body->CreateCell(2);
    TEVGeometry_var pointHandle = TEVGeometry::Create();
    point = pointHandle.GetPointer();
    EXPECT_EQ(item->AddFirstObj(cell), S_OK);
    EXPECT_EQ(item->AddFirstObj(point), S_OK);
    // Null is accepted as an object and keeps its place in the list.
    EXPECT_EQ(item->AddLastObj(nullptr), S_OK);
    EXPECT_EQ(item->AddLastObj(cell), S_OK);
  }
  // The body and the point handle are gone; the journal still holds both objects.
  TEVListPtrTEVGeometry inputs;
  TEVListPtrTEVGeometry outputs;
  inputs.Append(point);  // replaced, not appended to
  item->GetFirstObjs(inputs);
  item->GetLastObjs(outputs);
  EXPECT_THAT(Entries(inputs), ElementsAre(cell, point));
  EXPECT_THAT(Entries(outputs), ElementsAre(nullptr, cell));
  // Read in place: the same objects in the same order, and no reference taken.
  std::vector<TEVGeometry*> first, last;
  for (const TEVGeometry_var& object : item->FirstObjs()) first.push_back(object.GetPointer());
  for (const TEVGeometry_var& object : item->LastObjs()) last.push_back(object.GetPointer());
  EXPECT_THAT(first, ElementsAre(cell, point));
  EXPECT_THAT(last, ElementsAre(nullptr, cell));
  // The item holds the cell once among its first objects and once among its last, one reference
  // each. The lists filled above add none.
  EXPECT_EQ(cell->GetRefCount(), 2u);
  // Converting to a cell handle tells the kinds apart: it is set for the cell and null for the
  // point, which is not a cell.
  EXPECT_FALSE(!TEVCell_var(inputs[1]));
  EXPECT_TRUE(!TEVCell_var(inputs[2]));
}

TEST_F(JournalTest, AssociatedInfoIsOptionalText) {
  TEVNUVJournalList journal;
  TEVNUVJournalItem* without = journal.AppendItem(kTEVNUVItemCreate);
  TEVNUVJournalItem* with = journal.AppendItem(kTEVNUVItemCreate);
  EXPECT_EQ(with->SetAssociatedInfo("fillet 2mm"), S_OK);
  TEVNUVJournalItem* empty = journal.AppendItem(kTEVNUVItemCreate);
  // A null text still creates an info, with empty text; only an item that was never given one
  // returns null.
  EXPECT_EQ(empty->SetAssociatedInfo(nullptr), S_OK);

  EXPECT_EQ(without->GetAssociatedInfo(), nullptr);
  ASSERT_NE(with->GetAssociatedInfo(), nullptr);
  TEVString text;
  with->GetAssociatedInfo()->GetText(text);
  EXPECT_STREQ(text.CastToCharPtr(), "fillet 2mm");
  EXPECT_EQ(with->GetAssociatedInfo()->TextView(), "fillet 2mm");
  empty->GetAssociatedInfo()->GetText(text);
  EXPECT_STREQ(text.CastToCharPtr(), "");
  EXPECT_EQ(empty->GetAssociatedInfo()->TextView(), "");
}

TEST_F(JournalTest, TassIsCountedAndFreezesTheJournal) {
  TEVNUVJournalList journal;
  TEVNUVJournalItem* item = journal.AppendItem(kTEVNUVItemModify);
  EXPECT_EQ(journal.GetTassCount(), 0);
  EXPECT_EQ(journal.IsFinal(), 0);
  journal.Tass();
  EXPECT_EQ(journal.GetTassCount(), 1);
  EXPECT_EQ(journal.IsFinal(), 1);

  TEVGeometry_var point = TEVGeometry::Create();
  // Once final, the journal refuses new entries, and items obtained earlier refuse changes too.
  EXPECT_EQ(journal.AppendItem(kTEVNUVItemCreate), nullptr);
  EXPECT_EQ(journal.AppendEntry(), nullptr);
  EXPECT_EQ(item->AddFirstObj(point.GetPointer()), E_FAIL);
  EXPECT_EQ(item->AddLastObj(point.GetPointer()), E_FAIL);
  EXPECT_EQ(item->SetAssociatedInfo("late"), E_FAIL);
  EXPECT_EQ(journal.GetEntryCount(), 1);
  EXPECT_EQ(item->GetAssociatedInfo(), nullptr);
  // Only the local handle is left: the refused additions kept no reference to the point.
  EXPECT_EQ(point->GetRefCount(), 1u);

  // Calling it again is allowed and only raises the count; the entries stay readable.
  journal.Tass();
  EXPECT_EQ(journal.GetTassCount(), 2);
  EXPECT_THAT(Walk(journal), ElementsAre(item));
}
