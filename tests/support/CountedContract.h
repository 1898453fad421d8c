// The reference-counting contract of every counted class of the library, as one typed test suite: a new
// object holds one reference, AddRef and Release return the new count, and the last Release frees
// everything the object took. A suite instantiates it with traits that make one object:
//
//   struct SimpleNameTraits {
//     using Type = TEVGNName;
//     static Type* Make();   // one new object, its one reference handed to the caller
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Names, CountedContract, ::testing::Types<SimpleNameTraits, ...>);
#pragma once

#include <gtest/gtest.h>

#include "LiveObjects.h"
#include "TEVGNRefPtr.h"

template <class Traits>
class CountedContract : public ::testing::Test {};

TYPED_TEST_SUITE_P(CountedContract);

TYPED_TEST_P(CountedContract, CountsAndFreesOnTheLastRelease) {
  const LiveObjects live;
  typename TypeParam::Type* object = TypeParam::Make();
  ASSERT_NE(object, nullptr);
  if (LiveObjects::Counting()) {
    EXPECT_GT(live.Delta(), 0);
  }
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->AddRef(), 3u);
  EXPECT_EQ(object->Release(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(live.Delta(), 0) << "the last Release left memory behind";
}

TYPED_TEST_P(CountedContract, SmartPointerGivesBackEveryReference) {
  const LiveObjects live;
  {
    TEVGNRefPtr<typename TypeParam::Type> first(TypeParam::Make());
    ASSERT_TRUE(first);
    TEVGNRefPtr<typename TypeParam::Type> shared = TEVGNRefPtr<typename TypeParam::Type>::Share(first.Get());
    EXPECT_EQ(shared->AddRef(), 3u);
    EXPECT_EQ(shared->Release(), 2u);
    TEVGNRefPtr<typename TypeParam::Type> moved(std::move(first));
    EXPECT_FALSE(first);
    shared.Reset();
    EXPECT_EQ(moved->AddRef(), 2u);  // only the moved pointer's reference was left
    EXPECT_EQ(moved->Release(), 1u);
  }
  EXPECT_EQ(live.Delta(), 0);
}

REGISTER_TYPED_TEST_SUITE_P(CountedContract, CountsAndFreesOnTheLastRelease,
                            SmartPointerGivesBackEveryReference);
