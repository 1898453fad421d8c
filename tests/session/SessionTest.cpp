/*
 * Drives the session's entry points on small bodies and journals and looks at what they leave
 * behind: results, traces, the strings on the cells, reference counts and live heap blocks.
 * CreateNaming writes names on the cells and CheckNaming then looks for them, so the order of the
 * two calls decides the outcome. The later tests make allocations fail one after the other, and
 * read the trace switch in child processes that report through their exit code.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "CountedContract.h"
#include "LiveObjects.h"
#include "SessionTestSupport.h"
#include "TEVCell.h"
#include "TEVGNNameManager.h"
#include "TEVGNSession.h"
#include "TEVGNVariables.h"
#include "TEVModelerTestSwitches.h"
#include "attributes/TEVGNAttributeManager.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class SessionTest : public SessionFixture {
 protected:
  TEVGNSession session;
};

struct SessionManagerTraits {
  using Type = TEVGNNameManager;
  // The session is a temporary that is gone before the manager is returned, so the counting
  // contract runs on a manager that has outlived its session.
  static Type* Make() {
    TEVGNNameManager* manager = nullptr;
    EXPECT_EQ(TEVGNSession().CreateNameManager(manager), S_OK);
    return manager;
  }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Session, CountedContract, ::testing::Types<SessionManagerTraits>);

}  // namespace

TEST_F(SessionTest, NullBodiesAreRefusedWithoutTouchingAnything) {
  // Made before the live counter, so that what it takes on construction already belongs to the
  // baseline.
  const QuietTraces quiet;
  const LiveObjects live;
  const long objects = tev_test::LiveBaseUnknownObjects();
  EXPECT_EQ(session.CreateNaming(TEVBody_var(), *journal, *op), E_FAIL);
  EXPECT_EQ(session.CheckNaming(TEVBody_var()), E_FAIL);
  EXPECT_THAT(quiet.All(),
              ElementsAre(Trace{100, "TEVGNSession::CreateNaming"}, Trace{100, "TEVGNSession::CheckNaming"}));
  EXPECT_EQ(journal->GetTassCount(), 0);
  // One reference, the fixture's own: the refused call kept none on the identifier.
  EXPECT_EQ(RefCount(op.Get()), 1u);
  EXPECT_EQ(tev_test::LiveBaseUnknownObjects(), objects);
  EXPECT_EQ(live.Delta(), 0);
}

TEST_F(SessionTest, NamesThenChecks) {
  TEVCell* input = NewCell();
  GiveName(input, {"in"});
  TEVCell* moved = NewCell();
  TEVCell* made = NewCell();
  // This cell is in no journal item but is among the expected cells. CreateNaming names it all the
  // same, with kIdentifierOnly as its one string.
  TEVCell* rest = NewCell();
  AddItem(kTEVNUVItemKeep, {input}, {moved});
  AddItem(kTEVNUVItemCreate, {input}, {made}, "Pad.1");
  Expect({moved, made, rest});

  EXPECT_EQ(session.CheckNaming(body), E_FAIL) << "not named yet";
  // Traces come innermost first: the manager meets the cell without a name, and the session's
  // entry point reports last.
  EXPECT_THAT(traces.All(), ElementsAre(Trace{200, "TEVGNAttributeManager::GetNameOfCell"},
                                        Trace{300, "TEVGNAttributeManager::BatchGet"},
                                        Trace{100, "TEVGNJournalTranslator::CheckNaming"},
                                        Trace{200, "TEVGNSession::CheckNaming"}));
  // Dropped here so that the IsEmpty check below speaks only for the two calls that must succeed.
  traces.Clear();

  ASSERT_EQ(session.CreateNaming(body, *journal, *op), S_OK);
  EXPECT_EQ(session.CheckNaming(body), S_OK);
  EXPECT_THAT(traces.All(), IsEmpty());
  EXPECT_TRUE(journal->IsFinal());
  EXPECT_EQ(RefCount(op.Get()), 1u);
  EXPECT_THAT(StringsOf(moved), ElementsAre("in"));
  EXPECT_THAT(StringsOf(rest), ElementsAre(kIdentifierOnly));
}

TEST_F(SessionTest, AFailingItemIsTracedUpToTheEntryPoint) {
  TEVCell* first = NewCell();
  TEVCell* unnamed = NewCell();
  // Needs no input name, so it is converted before the second item fails; its output is the one
  // found named at the end.
  AddItem(kTEVNUVItemCreate, {}, {first}, "Pad.1");
  // Its input carries no name, which is what GetNamesOf stumbles on. The item comes second so that
  // the failure strikes with one item already done.
  AddItem(kTEVNUVItemCreate, {unnamed}, {NewCell()});
  Expect({first, unnamed});

  EXPECT_EQ(session.CreateNaming(body, *journal, *op), E_FAIL);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{200, "TEVGNAttributeManager::GetNameOfCell"},
                                        Trace{200, "TEVGNJournalTranslator::GetNamesOf"},
                                        Trace{100, "TEVGNJournalTranslator::ConvertItemToNaming"},
                                        Trace{100, "TEVGNJournalTranslator::ConvertJournalToNaming"},
                                        Trace{300, "TEVGNSession::CreateNaming"}));
  EXPECT_EQ(RefCount(op.Get()), 1u);
  EXPECT_EQ(StringsOf(first).size(), 1u) << "what was named before the failure stays named";
  EXPECT_THAT(StringsOf(unnamed), IsEmpty());
}

TEST_F(SessionTest, ManagersAreIndependentOfTheSession) {
  TEVGNNameManager* manager = nullptr;
  ASSERT_EQ(session.CreateNameManager(manager), S_OK);
  // Takes over the one reference that CreateNameManager handed out, so no Release is written here.
  TEVGNRefPtr<TEVGNNameManager> owned(manager);
  // Copy construction, copy assignment and assignment from a temporary follow one another; the
  // session that went through all three must still make a new manager.
  TEVGNSession copy = session;
  copy = session;
  copy = TEVGNSession();
  TEVGNNameManager* second = nullptr;
  ASSERT_EQ(copy.CreateNameManager(second), S_OK);
  TEVGNRefPtr<TEVGNNameManager> secondOwned(second);
  EXPECT_NE(second, manager);

  // A name put through one manager is read back through the other.
  TEVCell* cell = NewCell();
  const NamePtr name = MakeName({"a"});
  ASSERT_EQ(owned->AddNameToCell(TEVCell_var(cell), name.Get()), S_OK);
  // Lent by the cell's attribute, so it is not released. The same pointer must come back, not
  // merely an equal name, which shows that the name lives on the cell and not in a manager.
  TEVGNName* read = nullptr;
  ASSERT_EQ(secondOwned->GetNameOfCell(TEVCell_var(cell), read), S_OK);
  EXPECT_EQ(read, name.Get());
}

// Memory that runs out at any allocation of a naming or a check makes it fail or raises std::bad_alloc
// out of it, and what the call had taken by then is given back. Each call runs once with each of its
// allocations failing in turn, on a body and journal that are gone before the count. Every cell the
// journal names already carries a name attribute, so that attaching one replaces it without
// allocating.
TEST(SessionLeaks, AllocationFailuresGiveBackWhatWasTaken) {
  if (!LiveObjects::Counting()) GTEST_SKIP() << "the allocation functions are a tool's, not the test's";
  const QuietTraces quiet;
  // Builds a fresh model, lets iSucceeding allocations of the one call through and tells whether
  // the next one was made to fail. With -1 nothing fails.
  const auto run = [](bool iCheck, long iSucceeding) {
    const TEVGNRefPtr<TEVGNOperationId> op = MakeOperationId();
    TEVBody_var body = TEVBody::Create();
    std::vector<TEVCell*> cells;
    // The seven cells cover the different ways to a name: 0 and 1 create 2 and 3, 2 is kept as 4,
    // 3 and 4 merge into 5, and 6 is in no item, only among the expected cells.
    for (int i = 0; i < 7; ++i) cells.push_back(body->CreateCell(2));
    TEVListPtrTEVCell expected;
    for (TEVCell* cell : cells) {
      expected.Append(cell);
      const TEVCell_var handle(cell);
      TEVGNAttributeManager earlier;
      (void)earlier.AddNameToCell(handle, MakeName({"old", std::to_string(handle->GetTag()).c_str()}).Get());
    }
    (void)body->SetExpectedCells(expected);
    TEVNUVJournalList journal;
    TEVNUVJournalItem* creation = journal.AppendItem(kTEVNUVItemCreate);
    EXPECT_EQ(creation->AddFirstObj(cells[0]), S_OK);
    EXPECT_EQ(creation->AddFirstObj(cells[1]), S_OK);
    EXPECT_EQ(creation->AddLastObj(cells[2]), S_OK);
    EXPECT_EQ(creation->AddLastObj(cells[3]), S_OK);
    EXPECT_EQ(creation->SetAssociatedInfo("Pad.1"), S_OK);
    TEVNUVJournalItem* transfer = journal.AppendItem(kTEVNUVItemKeep);
    EXPECT_EQ(transfer->AddFirstObj(cells[2]), S_OK);
    EXPECT_EQ(transfer->AddLastObj(cells[4]), S_OK);
    TEVNUVJournalItem* composition = journal.AppendItem(kTEVNUVItemMerge);
    EXPECT_EQ(composition->AddFirstObj(cells[3]), S_OK);
    EXPECT_EQ(composition->AddFirstObj(cells[4]), S_OK);
    EXPECT_EQ(composition->AddLastObj(cells[5]), S_OK);
    TEVGNSession session;
    // Armed only now, so that the failure falls in the call under test and not in the building of
    // the model.
    LiveObjects::FailAfter(iSucceeding);
    try {
      (void)(iCheck ? session.CheckNaming(body) : session.CreateNaming(body, journal, *op));
    } catch (const std::bad_alloc&) {
    }
    // Disarmed before the locals are destroyed, so an allocation made while the body and journal
    // go away cannot be the one that fails.
    return LiveObjects::StopFailing();
  };
  for (const bool check : {false, true}) {
    SCOPED_TRACE(check ? "CheckNaming" : "CreateNaming");
    (void)run(check, -1);  // once first, for what the platform keeps from its first use
    // Ends at the first k that no allocation reaches. A call that allocates three times fails for
    // k = 0, 1 and 2, and the run with k = 3 completes and stops the loop.
    for (long k = 0;; ++k) {
      // A new baseline for each k, so that a leak is reported against the allocation that caused
      // it and not again for the later ones.
      const LiveObjects live;
      const bool failed = run(check, k);
      EXPECT_EQ(live.Delta(), 0) << "allocation " << k << (failed ? " failed" : ": none failed");
      if (!failed) break;
    }
  }
}

// The environment is read once per process: each case runs in a process of its own, so that the first
// call is the case's own.
TEST(VariablesTest, TracesSwitchIsReadOnceFromTheEnvironment) {
  // This style runs the test program anew for each death test instead of only forking, so the
  // child starts without a value that this process may already have read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto firstCallSees = [](const char* iValue) {
    if (iValue) {
      setenv("ACTIVATE_GN_TRACES", iValue, 1);
    } else {
      unsetenv("ACTIVATE_GN_TRACES");
    }
    const std::uint8_t first = TEVGNVariables::ActiveTEVGNTraces();
    // Changing the environment afterwards changes nothing.
    if (iValue) {
      unsetenv("ACTIVATE_GN_TRACES");
    } else {
      setenv("ACTIVATE_GN_TRACES", "1", 1);
    }
    // The exit code carries the result: 0 or 1 is the value seen by both calls, and 2 means that
    // the second call saw another value than the first.
    if (TEVGNVariables::ActiveTEVGNTraces() != first) std::_Exit(2);
    std::_Exit(first);
  };
  EXPECT_EXIT(firstCallSees(nullptr), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(firstCallSees("1"), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(firstCallSees(""), ::testing::ExitedWithCode(1), "") << "set, though empty";
}

TEST(VariablesTest, ThreadsCallingAtOnceSeeOneValue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto race = [] {
    // Set before the first thread starts, because changing the environment while other threads
    // read it is a data race.
    setenv("ACTIVATE_GN_TRACES", "yes", 1);
    // Filled with 7, which is neither answer of the switch, so a slot that no thread wrote fails
    // the check too. The vector keeps its size while the threads hold references into it.
    std::vector<std::uint8_t> seen(16, 7);
    std::vector<std::thread> threads;
    for (std::uint8_t& slot : seen)
      threads.emplace_back([&slot] { slot = TEVGNVariables::ActiveTEVGNTraces(); });
    for (std::thread& thread : threads) thread.join();
    for (const std::uint8_t value : seen) {
      if (value != 1) std::_Exit(3);
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(race(), ::testing::ExitedWithCode(0), "");
}
