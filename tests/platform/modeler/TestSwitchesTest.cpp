/*
 * Checks the switches that make allocations and model saves fail on request, either on every call
 * or only on the Nth. Both allocators go through the same tests by way of a table of function
 * pointers, and each test arms a switch, makes calls and compares which were refused. The calls
 * are counted from the moment of arming, so any extra allocation between the two would shift the
 * result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ModelerFixture.h"
#include "TEVBody.h"
#include "TEVModelFile.h"

using ::testing::HasSubstr;

namespace {

class TestSwitchesTest : public ModelerTest {};

// One allocator's switch and a way to allocate (and free again) one object through it.
struct AllocatorSwitch {
  const char* name;
  void (*setAlways)(bool);
  // Arms a one-shot failure, counting from 1; zero or less disarms it.
  void (*setAt)(int);
  bool (*nextFails)();
  // True only while a one-shot failure is still to come, so it is false when every call fails.
  bool (*pending)();
  bool (*allocate)();  // whether the allocation gave memory
};

// The handle frees the object on return, so a call uses up one allocation and leaves nothing
// alive.
bool AllocateObject() {
  TEVGeometry_var object = TEVGeometry::Create();
  return !!object;
}

// Make returns a raw pointer that owns a reference, so it is released here by hand.
bool AllocateAttribute() {
  TestTagAttribute* attribute = TestTagAttribute::Make("x", 1);
  if (!attribute) return false;
  attribute->Release();
  return true;
}

const AllocatorSwitch kAllocators[] = {
    {"TEVBaseUnknown", &tev_test::SetBaseUnknownAllocationFails, &tev_test::SetBaseUnknownAllocationFailsAt,
     &tev_test::BaseUnknownAllocationFails, &tev_test::BaseUnknownAllocationFailurePending, &AllocateObject},
    {"TEVNUVVirtual", &tev_test::SetNUVVirtualAllocationFails, &tev_test::SetNUVVirtualAllocationFailsAt,
     &tev_test::NUVVirtualAllocationFails, &tev_test::NUVVirtualAllocationFailurePending, &AllocateAttribute},
};

}  // namespace

// For N = 2, calls 1 and 2 find the failure pending, only call 2 is announced and refused, and
// calls 3 to 5 succeed.
TEST_F(TestSwitchesTest, NthCallFormFailsExactlyThatAllocation) {
  for (const AllocatorSwitch& s : kAllocators) {
    for (int nth = 1; nth <= 3; ++nth) {
      SCOPED_TRACE(std::string(s.name) + " N=" + std::to_string(nth));
      s.setAt(nth);
      std::vector<bool> given;
      std::vector<bool> announced;
      for (int call = 1; call <= 5; ++call) {
        EXPECT_EQ(s.pending(), call <= nth);
        announced.push_back(s.nextFails());
        EXPECT_EQ(s.nextFails(), announced.back());  // asking does not count a call
        given.push_back(s.allocate());
      }
      std::vector<bool> expected(5, true);
      expected[static_cast<std::size_t>(nth - 1)] = false;
      EXPECT_EQ(given, expected);
      // An announced failure is the exact opposite of memory given, so one expected pattern serves
      // both checks.
      expected.flip();
      EXPECT_EQ(announced, expected);
    }
  }
}

TEST_F(TestSwitchesTest, EachFormReplacesTheOtherAndResetClearsBoth) {
  for (const AllocatorSwitch& s : kAllocators) {
    SCOPED_TRACE(s.name);
    s.setAt(2);
    s.setAlways(true);  // replaces the pending one-shot
    EXPECT_FALSE(s.pending());
    for (int call = 0; call < 3; ++call) EXPECT_FALSE(s.allocate());
    s.setAt(1);  // and the other way round
    EXPECT_FALSE(s.allocate());
    EXPECT_TRUE(s.allocate());

    s.setAt(2);
    s.setAlways(false);
    EXPECT_FALSE(s.pending());
    // The failure was armed for the second call, so both allocations are needed to show that it is
    // gone.
    EXPECT_TRUE(s.allocate());
    EXPECT_TRUE(s.allocate());

    for (int off : {0, -3}) {
      s.setAt(off);
      EXPECT_FALSE(s.pending());
      EXPECT_FALSE(s.nextFails());
      EXPECT_TRUE(s.allocate());
    }

    s.setAt(3);
    tev_test::ResetModelerSwitches();
    EXPECT_FALSE(s.pending());
    // Four calls go past the third, where the failure had been armed.
    for (int call = 0; call < 4; ++call) EXPECT_TRUE(s.allocate());
  }
}

TEST_F(TestSwitchesTest, NthCallCountsEveryThreadsCallsOnce) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 50;
  // The threads make 200 calls in all and call 100 is to fail. Whichever thread makes it, exactly
  // one refusal is expected.
  tev_test::SetNUVVirtualAllocationFailsAt(kThreads * kPerThread / 2);
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&refused] {
      for (int i = 0; i < kPerThread; ++i)
        if (!AllocateAttribute()) refused.fetch_add(1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(refused.load(), 1);
  EXPECT_FALSE(tev_test::NUVVirtualAllocationFailurePending());
}

TEST_F(TestSwitchesTest, NthSaveFormFailsOnlyThatSave) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tev-switch-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "model.tev").string();
  TEVModel model;
  model.AddBody(TEVBody::Create());

  // The first save succeeds and leaves the fault pending, the second uses it up and fails, and the
  // third succeeds again.
  tev_test::SetModelSaveFaultAt(tev_test::ModelSaveFault::kBeforeRename, 2);
  std::string error;
  EXPECT_EQ(TEVModelFile::Save(model, path, error), S_OK) << error;
  EXPECT_TRUE(tev_test::ModelSaveFaultPending());
  EXPECT_EQ(TEVModelFile::Save(model, path, error), E_FAIL);
  EXPECT_THAT(error, HasSubstr("test fault"));
  EXPECT_FALSE(tev_test::ModelSaveFaultPending());
  EXPECT_EQ(TEVModelFile::Save(model, path, error), S_OK) << error;

  // kNone in the Nth form sets the switch off.
  tev_test::SetModelSaveFaultAt(tev_test::ModelSaveFault::kNone, 1);
  EXPECT_FALSE(tev_test::ModelSaveFaultPending());
  EXPECT_EQ(TEVModelFile::Save(model, path, error), S_OK) << error;
  std::filesystem::remove_all(dir);
}
