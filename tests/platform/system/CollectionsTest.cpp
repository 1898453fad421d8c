/*
 * Exercises three collections whose positions count from 1: a list of strings, a list of raw
 * pointers and a list of ints. Two helpers turn vectors of text into a string list and back, so
 * the expectations compare plain vectors. The pointer tests use the addresses of locals as
 * identities and follow the list's content step by step, so each expectation depends on the calls
 * before it. The last test expects the process to die on a position outside the collection.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TEVListValTEVUnicodeString.h"
#include "TEVRawCollPV.h"
#include "TEVRawCollint.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

TEVListValTEVUnicodeString Strings(const std::vector<std::string>& iItems) {
  TEVListValTEVUnicodeString list;
  for (const auto& s : iItems) list.Append(TEVUnicodeString(s.c_str()));
  return list;
}

std::vector<std::string> Texts(const TEVListValTEVUnicodeString& iList) {
  std::vector<std::string> out;
  // Position 0 is not an entry, so the loop starts at 1 and includes Size().
  for (int i = 1; i <= iList.Size(); ++i) out.emplace_back(iList[i].CastToCharPtr());
  return out;
}

// Receives pointers to the entries and answers -1, 0 or 1; equality is asked for only once
// less-than has failed.
int ByText(const TEVUnicodeString* a, const TEVUnicodeString* b) {
  if (*a < *b) return -1;
  return *a == *b ? 0 : 1;
}

}  // namespace

TEST(StringList, RemoveDuplicatesKeepsFirstOccurrencesInOrder) {
  struct Case {
    std::vector<std::string> in, out;
  };
  std::vector<std::string> longIn, longOut;
  // i % 13 gives 40 texts of which 13 differ, so 27 removals are expected and the first round, "0"
  // to "12", remains.
  for (int i = 0; i < 40; ++i) longIn.push_back(std::to_string(i % 13));
  for (int i = 0; i < 13; ++i) longOut.push_back(std::to_string(i));
  const std::vector<Case> cases = {
      {{}, {}},
      {{"a"}, {"a"}},
      {{"a", "b", "a"}, {"a", "b"}},
      {{"b", "a", "b", "a"}, {"b", "a"}},
      {{"", "", "x"}, {"", "x"}},
      {longIn, longOut},  // past the short-list scan: the hashed path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    TEVListValTEVUnicodeString list = Strings(c.in);
    // The result is the number of entries removed: b, a, b, a against b, a gives 4 - 2 = 2.
    EXPECT_EQ(list.RemoveDuplicates(), static_cast<int>(c.in.size() - c.out.size()));
    EXPECT_EQ(Texts(list), c.out);
  }
}

TEST(StringList, AppendSortAndEmpty) {
  TEVListValTEVUnicodeString list = Strings({"c", "a"});
  list.Append(Strings({"b"}));
  // Source and target are the same object, so the entries must still be read correctly while the
  // list grows.
  list.Append(list);  // appending itself doubles the list
  EXPECT_THAT(Texts(list), ElementsAre("c", "a", "b", "c", "a", "b"));
  list.QuickSort(ByText);
  EXPECT_THAT(Texts(list), ElementsAre("a", "a", "b", "b", "c", "c"));
  list.RemoveAll(TEVCollec::ReleaseAllocatedMemory);
  EXPECT_EQ(list.Size(), 0);
}

TEST(StringList, SortSurvivesAnInconsistentComparator) {
  std::vector<std::string> items;
  for (int i = 0; i < 100; ++i) items.push_back(std::to_string(i));
  TEVListValTEVUnicodeString list = Strings(items);
  // Every pair compares as "less", in both directions, so no valid order exists. The sort must
  // still end and keep the 100 entries; their order is left unchecked.
  list.QuickSort([](const TEVUnicodeString*, const TEVUnicodeString*) { return -1; });
  EXPECT_EQ(list.Size(), 100);
}

TEST(PointerCollection, PositionsAndSearches) {
  int a = 0, b = 0, c = 0;
  TEVRawCollPV list;
  EXPECT_EQ(list.Append(&a), 1);
  EXPECT_EQ(list.Append(&b), 2);
  EXPECT_EQ(list.InsertAt(1, &c), 1);  // c, a, b
  list.Append(&a);                     // c, a, b, a
  EXPECT_EQ(list.Locate(&a), 2);
  // The second argument is the position where the search starts. From 3 it finds the a at 4; from
  // 5, past the end, it returns 0, which is no position and so means "not found".
  EXPECT_EQ(list.Locate(&a, 3), 4);
  EXPECT_EQ(list.Locate(&a, 5), 0);
  EXPECT_EQ(list.NbOccur(&a), 2);
  // Only the first match goes, and its position is returned; the later a moves from 4 to 3.
  EXPECT_EQ(list.RemoveValue(&a), 2);  // c, b, a
  EXPECT_EQ(list[2], &b);
  list.Swap(1, 3);  // a, b, c
  EXPECT_EQ(list[1], &a);
  EXPECT_EQ(list[3], &c);
  void* array[2] = {nullptr, nullptr};
  // The count limits the copy: three entries are held, two are written, and c is left out.
  list.FillArray(array, 2);
  EXPECT_EQ(array[0], &a);
  EXPECT_EQ(array[1], &b);
  EXPECT_EQ(list.RemovePosition(2, 2u), 2);  // a
  EXPECT_EQ(list.Size(), 1);
  EXPECT_EQ(list.Size(3, nullptr), 3);  // a, null, null
  EXPECT_EQ(list.RemoveNulls(), 2);
}

TEST(PointerCollection, DuplicatesRemovalAndSetOperations) {
  int a = 0, b = 0, c = 0;
  void* items[] = {&a, &b, &a, &c, &b};
  TEVRawCollPV list(items, 5);
  TEVRawCollPV removed;
  // The second a and the second b, at positions 3 and 5, move to the other collection.
  EXPECT_EQ(list.RemoveDuplicates(&removed), 2);
  EXPECT_EQ(list.Size(), 3);
  EXPECT_EQ(list[1], &a);
  EXPECT_EQ(list[2], &b);
  EXPECT_EQ(list[3], &c);
  EXPECT_EQ(removed.Size(), 2);

  TEVRawCollPV other;
  other.Append(&c);
  other.Append(&a);
  TEVRawCollPV common;
  TEVRawCollPV::Intersection(list, other, common);
  // ASSERT, because reading a position past the size below would abort the whole test program.
  ASSERT_EQ(common.Size(), 2);
  EXPECT_EQ(common[1], &a);  // the first collection's order
  EXPECT_EQ(common[2], &c);

  EXPECT_EQ(list.Remove(other), 2);
  EXPECT_EQ(list.Size(), 1);
  EXPECT_EQ(list[1], &b);
}

TEST(PointerCollection, EqualityCompareAndSort) {
  int values[3] = {3, 1, 2};
  TEVRawCollPV first;
  for (int& v : values) first.Append(&v);
  TEVRawCollPV second(first);
  EXPECT_EQ(first != second, 0);
  second.Append(&values[0]);
  EXPECT_EQ(first != second, 1);
  // The stored pointers arrive as int*, so sorting reorders the pointers and leaves the values
  // array as it is.
  auto byValue = [](int* x, int* y) { return *x < *y ? -1 : (*x == *y ? 0 : 1); };
  EXPECT_EQ(TEVRawCollPV::Compare<int>(first, second, byValue), -1);  // a prefix comes first
  EXPECT_EQ(TEVRawCollPV::Compare<int>(second, first, byValue), 1);
  first.QuickSort<int>(byValue);
  EXPECT_EQ(*static_cast<int*>(first[1]), 1);
  EXPECT_EQ(*static_cast<int*>(first[3]), 3);
  TEVRawCollPV& alias = first;
  // Both sides are one object; clearing the target before copying would lose its three entries.
  first = alias;  // self-assignment keeps the entries
  EXPECT_EQ(first.Size(), 3);
}

TEST(IntegerCollection, AppendAndRead) {
  TEVRawCollint ints(0);
  EXPECT_EQ(ints.Append(7), 1);
  EXPECT_EQ(ints.Append(-3), 2);
  EXPECT_EQ(ints[2], -3);
}

using CollectionDeathTest = ::testing::Test;

// EXPECT_DEATH runs its statement in a child process, so the collections here stay as they are
// from one check to the next.
TEST_F(CollectionDeathTest, OutOfRangePositionsAbortWithWhereAndSize) {
  TEVRawCollPV pointers;
  pointers.Append(nullptr);
  TEVListValTEVUnicodeString strings;
  TEVRawCollint ints;
  EXPECT_DEATH((void)pointers[2], "TEVRawCollPV: position 2 is out of range \\(size 1\\)");
  EXPECT_DEATH((void)pointers[0], "TEVRawCollPV: position 0");
  EXPECT_DEATH(pointers.InsertAt(3, nullptr), "TEVRawCollPV: position 3");
  // Two entries from position 1 would reach position 1 + 2 - 1 = 2, and the message names that
  // one.
  EXPECT_DEATH(pointers.RemovePosition(1, 2u), "TEVRawCollPV: position 2");
  EXPECT_DEATH(pointers.Swap(1, 5), "TEVRawCollPV: position 5");
  EXPECT_DEATH((void)strings[1], "TEVListValTEVUnicodeString: position 1 is out of range \\(size 0\\)");
  EXPECT_DEATH((void)ints[-1], "TEVRawCollint: position -1");
}
