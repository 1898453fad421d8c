/*
 * Tests a hash table that stores pointers to elements owned by the caller, finds them by an
 * unsigned key and also numbers them from 0 in insertion order. KeyLocate gives the first element
 * of a key and NextWithKey leads to the next one, while Locate uses the equality callback to
 * choose among elements of the same key. The callbacks work on a small key and value pair and
 * count the hash calls. That counter and the switch that makes insertions fail are shared by the
 * tests, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "TEVSysSimpleHashTable.h"
#include "TEVSysTestSwitches.h"

namespace {

struct Element {
  unsigned int key;
  int value;
};

int gHashCalls = 0;

// Returns the key unchanged, so a test decides by itself which elements share a chain.
unsigned int HashOf(void* iElement) {
  ++gHashCalls;
  return static_cast<Element*>(iElement)->key;
}

// Ignores the key: two elements with different keys and the same value count as equal here, so
// Locate must narrow by key first.
int SameValue(void* a, void* b) {
  return static_cast<Element*>(a)->value == static_cast<Element*>(b)->value;
}

class HashTable : public ::testing::Test {
 protected:
  void SetUp() override { gHashCalls = 0; }
  // Runs even when an ASSERT has ended the test early, so the next test can insert again.
  void TearDown() override { tev_test::SetHashTableInsertFails(false); }
};

}  // namespace

TEST_F(HashTable, ChainsKeepInsertionOrderAndHashOncePerInsert) {
  TEVSysSimpleHashTable table(0, HashOf, SameValue);
  Element a{7, 1}, b{9, 2}, c{7, 3}, d{7, 1};
  EXPECT_EQ(table.Insert(&a), 1);
  EXPECT_EQ(table.Insert(&b), 1);
  EXPECT_EQ(table.Insert(&c), 1);
  EXPECT_EQ(table.Insert(&d), 1);  // equal to a: stored all the same
  EXPECT_EQ(gHashCalls, 4);

  EXPECT_EQ(table.KeyLocate(7), &a);
  EXPECT_EQ(table.NextWithKey(&a), &c);
  EXPECT_EQ(table.NextWithKey(&c), &d);
  EXPECT_EQ(table.NextWithKey(&d), nullptr);
  EXPECT_EQ(table.KeyLocate(9), &b);
  EXPECT_EQ(table.NextWithKey(&b), nullptr);
  EXPECT_EQ(table.KeyLocate(8), nullptr);
  EXPECT_EQ(gHashCalls, 4);  // walking never hashes again

  Element probe{7, 3};
  // The probe itself is not stored. Its key 7 leads to a, whose value 1 differs, and then to c,
  // whose value 3 matches.
  EXPECT_EQ(table.Locate(&probe), &c);
}

TEST_F(HashTable, GrowsFromZeroAndGetVisitsEveryElementOnce) {
  TEVSysSimpleHashTable table(0, HashOf, SameValue);
  // Sized once, before the first insertion: the table keeps the addresses, and a vector that grew
  // would move its elements away from them.
  std::vector<Element> elements(5000);
  for (int i = 0; i < 5000; ++i) {
    elements[static_cast<size_t>(i)] = Element{static_cast<unsigned int>(i % 97), i};
    ASSERT_EQ(table.Insert(&elements[static_cast<size_t>(i)]), 1);
  }
  std::set<void*> seen;
  for (int i = 0; i < table.Size(); ++i) {
    void* e = table.Get(i);
    // A null is passed over here; the 5000 distinct pointers counted below prove that none is
    // missing.
    if (e) {
      EXPECT_TRUE(seen.insert(e).second);
    }
  }
  EXPECT_EQ(seen.size(), 5000u);
  // The keys equal to 5 come from i = 5 + 97k below 5000, with k from 0 to 51, hence 52 links.
  int chain = 0;
  for (void* e = table.KeyLocate(5); e; e = table.NextWithKey(e)) {
    EXPECT_EQ(static_cast<Element*>(e)->key, 5u);
    ++chain;
  }
  EXPECT_EQ(chain, 52);  // 5, 102, ..., 4955
}

// Many distinct keys, among them keys that differ only in their high bits, across many growths of the
// table: every key still finds its own element, and keys never inserted find none.
TEST_F(HashTable, ManyDistinctKeysAcrossGrowth) {
  TEVSysSimpleHashTable table(0, HashOf, SameValue);
  constexpr int kCount = 50000;
  std::vector<Element> elements(kCount);
  for (int i = 0; i < kCount; ++i) {
    const auto n = static_cast<unsigned int>(i);
    // Odd positions give n << 16, which loses no bits because n stays below 65536. Even ones
    // multiply by an odd constant, which maps distinct numbers to distinct keys modulo 2^32. That
    // the two groups do not meet is checked with the set below.
    elements[static_cast<size_t>(i)] = Element{i % 2 ? n << 16 : n * 2654435761u, i};
    ASSERT_EQ(table.Insert(&elements[static_cast<size_t>(i)]), 1);
  }
  ASSERT_EQ(table.Size(), kCount);
  std::set<unsigned int> keys;
  for (const Element& e : elements) keys.insert(e.key);
  ASSERT_EQ(keys.size(), static_cast<size_t>(kCount)) << "the keys must be distinct";
  for (int i = 0; i < kCount; ++i) {
    Element* e = &elements[static_cast<size_t>(i)];
    ASSERT_EQ(table.KeyLocate(e->key), e) << i;
    ASSERT_EQ(table.NextWithKey(e), nullptr) << i;
    ASSERT_EQ(table.Locate(e), e) << i;
    ASSERT_EQ(table.Get(i), e) << i;
    ASSERT_EQ(table.Insert(e), 0) << i;
  }
  const unsigned int absent = 2u << 16;  // even positions hold no multiple of 1 << 16 (checked)
  ASSERT_EQ(keys.count(absent), 0u);
  EXPECT_EQ(table.KeyLocate(absent), nullptr);
  // Shares a stored key but is not in the table: it has no successor, and its value -1 equals no
  // stored one.
  Element stranger{elements[0].key, -1};
  EXPECT_EQ(table.NextWithKey(&stranger), nullptr);
  EXPECT_EQ(table.Locate(&stranger), nullptr);
}

TEST_F(HashTable, RefusalsReturnZero) {
  TEVSysSimpleHashTable table(0, HashOf, SameValue);
  Element a{1, 1};
  EXPECT_EQ(table.Insert(nullptr), 0);
  EXPECT_EQ(table.Insert(&a), 1);
  EXPECT_EQ(table.Insert(&a), 0);  // the same pointer twice
  tev_test::SetHashTableInsertFails(true);
  Element b{2, 2};
  EXPECT_EQ(table.Insert(&b), 0);
  // The failed insertion leaves no trace, neither under its key nor in the size.
  EXPECT_EQ(table.KeyLocate(2), nullptr);
  EXPECT_EQ(table.Size(), 1);
}

// A key given by the caller stores the element as Insert would, across growths, without hashing; the
// refusals are Insert's.
TEST_F(HashTable, InsertWithKeyStoresAsInsertWithoutHashing) {
  TEVSysSimpleHashTable table(0, HashOf, SameValue);
  std::vector<Element> elements(100);
  for (int i = 0; i < 100; ++i) {
    elements[static_cast<size_t>(i)] = Element{static_cast<unsigned int>(i % 7), i};
    Element* e = &elements[static_cast<size_t>(i)];
    // Even positions use Insert and odd ones InsertWithKey, so only 50 hash calls are made and
    // each chain mixes both kinds.
    ASSERT_EQ(i % 2 ? table.InsertWithKey(e, e->key) : table.Insert(e), 1) << i;
  }
  EXPECT_EQ(gHashCalls, 50);
  for (int i = 0; i < 100; ++i) {
    Element* e = &elements[static_cast<size_t>(i)];
    ASSERT_EQ(table.Get(i), e) << i;
    // Keys repeat every 7 elements: the one after 3 is 10, and from 93 on there is no next.
    ASSERT_EQ(table.NextWithKey(e), i + 7 < 100 ? &elements[static_cast<size_t>(i + 7)] : nullptr) << i;
  }
  EXPECT_EQ(table.KeyLocate(3), &elements[3]);
  EXPECT_EQ(table.InsertWithKey(nullptr, 1), 0);
  EXPECT_EQ(table.InsertWithKey(&elements[5], 5), 0);  // the same pointer twice
  tev_test::SetHashTableInsertFails(true);
  Element b{9, 200};
  EXPECT_EQ(table.InsertWithKey(&b, 9), 0);
  EXPECT_EQ(table.KeyLocate(9), nullptr);
  EXPECT_EQ(table.Size(), 100);
}

// Room reserved for elements serves their keys too, and stored elements stay found when a later
// reservation or insertion goes past it.
TEST_F(HashTable, ReserveForCoversDistinctKeysAndLaterGrowth) {
  TEVSysSimpleHashTable table(0, HashOf, SameValue);
  Element early{12345, -1};
  ASSERT_EQ(table.Insert(&early), 1);
  table.ReserveFor(600);
  std::vector<Element> elements(1000);
  for (int i = 0; i < 1000; ++i) {
    // The largest product, 999 * 40503, stays below 2^32, so the keys are distinct, and none
    // equals the 12345 inserted first.
    elements[static_cast<size_t>(i)] = Element{static_cast<unsigned int>(i) * 40503u, i};
    ASSERT_EQ(table.Insert(&elements[static_cast<size_t>(i)]), 1) << i;
    // 302 elements are held at this point, the early one included.
    if (i == 300) table.ReserveFor(100);  // smaller than what is held: no change
  }
  EXPECT_EQ(table.KeyLocate(12345), &early);
  for (int i = 0; i < 1000; ++i) {
    Element* e = &elements[static_cast<size_t>(i)];
    ASSERT_EQ(table.KeyLocate(e->key), e) << i;
    // The early element occupies position 0 and shifts the others by one.
    ASSERT_EQ(table.Get(i + 1), e) << i;
  }
}

TEST_F(HashTable, GetOutOfRangeAborts) {
  TEVSysSimpleHashTable table(0, HashOf, SameValue);
  // An empty table has no valid position, so even 0 aborts instead of returning null.
  EXPECT_DEATH(table.Get(0), "TEVSysSimpleHashTable: position 0 is out of range \\(size 0\\)");
}
