/*
 * Exercises the typed list of name pointers: its effect on reference counts, comparison,
 * assignment, sorting, set operations, range checks and printing. The list does not own its
 * entries, so a NamePtr in each test keeps the names alive while lists point to them. Positions
 * start at 1.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "NameTestSupport.h"
#include "TEVListPtrTEVGNName.h"

namespace {

// Compares only the first strings, so names that differ later count as equal. Both names need at
// least one string, since front() on an empty vector is undefined.
int ByFirstString(TEVGNName* a, TEVGNName* b) {
  const std::string x = Texts(*a).front(), y = Texts(*b).front();
  return x < y ? -1 : (x == y ? 0 : 1);
}

}  // namespace

TEST(NameList, NeverTouchesReferenceCounts) {
  NamePtr a = MakeName({"a"}), b = MakeName({"b"});
  {
    TEVListPtrTEVGNName list;
    list.Append(a.Get());
    list.Append(b.Get());
    list.Append(a.Get());
    TEVListPtrTEVGNName copy(list);
    TEVListPtrTEVGNName assigned;
    assigned = list;
    // The entries a, b, a become a, b here, and then just a once b is removed.
    list.RemoveDuplicates();
    list.RemoveValue(b.Get());
    copy.RemoveAll();
    EXPECT_EQ(RefCount(a.Get()), 1u);
    EXPECT_EQ(RefCount(b.Get()), 1u);
  }  // three lists destroyed
  EXPECT_EQ(RefCount(a.Get()), 1u);
  EXPECT_EQ(RefCount(b.Get()), 1u);
}

TEST(NameList, EqualityIsTheNegationOfInequality) {
  NamePtr a = MakeName({"a"}), b = MakeName({"b"});
  TEVGNName* items[] = {a.Get(), b.Get()};
  // Equality depends on order: the same two pointers reversed make an unequal list.
  TEVListPtrTEVGNName first(items, 2), second(items, 2), reversed;
  reversed.Append(b.Get());
  reversed.Append(a.Get());
  EXPECT_EQ(first == second, 1);
  EXPECT_EQ(first != second, 0);
  EXPECT_EQ(first == reversed, 0);
  EXPECT_EQ(first != reversed, 1);
}

TEST(NameList, SelfAssignmentChangesNothing) {
  NamePtr a = MakeName({"a"});
  TEVListPtrTEVGNName list;
  list.Append(a.Get());
  TEVListPtrTEVGNName& alias = list;
  // An assignment that emptied its target before copying would lose the entry here, because source
  // and target are one object.
  list = alias;
  ASSERT_EQ(list.Size(), 1);
  EXPECT_EQ(list[1], a.Get());
}

TEST(NameList, TypedForwarding) {
  NamePtr c = MakeName({"c"}), a = MakeName({"a"}), b = MakeName({"b"});
  TEVListPtrTEVGNName list;
  list.Append(c.Get());
  list.Append(a.Get());
  list.InsertAt(2, b.Get());  // c, b, a
  EXPECT_EQ(list.Locate(a.Get()), 3);
  EXPECT_EQ(list.NbOccur(b.Get()), 1);
  list.QuickSort(ByFirstString);
  EXPECT_EQ(list[1], a.Get());
  EXPECT_EQ(list[3], c.Get());

  // After sorting, the list is a, b, c; this makes it a, c, c.
  list[2] = c.Get();  // the modifiable entry stores into the list
  EXPECT_EQ(list[2], c.Get());
  EXPECT_TRUE(list[2]->IsSimple());

  TEVListPtrTEVGNName other;
  other.Append(c.Get());
  TEVListPtrTEVGNName common;
  // c stands twice in one list and once in the other, and the result holds it once.
  TEVListPtrTEVGNName::Intersection(list, other, common);
  ASSERT_EQ(common.Size(), 1);
  EXPECT_EQ(common[1], c.Get());
  EXPECT_EQ(TEVListPtrTEVGNName::Compare(list, list, ByFirstString), 0);

  TEVGNName* array[3] = {};
  // The plain array counts from 0, so array[0] receives list[1].
  list.FillArray(array, 3);
  EXPECT_EQ(array[0], a.Get());
  // Growing from 3 to 5 adds two null entries, which RemoveNulls then takes out; removing both c
  // leaves only a.
  list.Size(5);
  EXPECT_EQ(list.Size(), 5);
  EXPECT_EQ(list.RemoveNulls(), 2);
  EXPECT_EQ(list.Remove(other), 2);  // both entries of c
  EXPECT_EQ(list.Size(), 1);
}

TEST(NameListDeathTest, OutOfRangePositionAborts) {
  TEVListPtrTEVGNName list;
  EXPECT_DEATH((void)list[1], "TEVRawCollPV: position 1 is out of range \\(size 0\\)");
  // The const reference selects the const operator[], so both overloads are checked for range.
  const TEVListPtrTEVGNName& constant = list;
  EXPECT_DEATH((void)constant[-2], "TEVRawCollPV: position -2");
}

TEST(NameList, EntriesPrintAsTheirNamePointer) {
  NamePtr name = MakeName({"p"});
  TEVListPtrTEVGNName list;
  list.Append(name.Get());
  std::ostringstream expected;
  expected << static_cast<const void*>(name.Get());
  EXPECT_EQ(::testing::PrintToString(list[1]), expected.str());
}
