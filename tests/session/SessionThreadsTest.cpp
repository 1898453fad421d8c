// What the session promises threads: calls on bodies, journals, operation identifiers and managers that
// share nothing may run at once. Each thread builds its own model (a parent body named through a
// manager of its own, a result body whose journal creates, keeps, modifies and merges), names it
// through the session, checks it and reads its names back; every thread must find the names that one
// thread alone finds. Run under ThreadSanitizer (scripts/tsan.sh), a race in any of it fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NameHelpers.h"
#include "TEVBody.h"
#include "TEVCell.h"
#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNSession.h"
#include "TEVListPtrTEVCell.h"
#include "TEVNUVJournalList.h"

namespace {

// What one thread saw: S_OK from every step and the strings of each result cell's name, in order.
struct Outcome {
  bool ok = true;
  std::vector<std::vector<std::string>> names;
};

Outcome NameOwnModel(int iCells) {
  Outcome outcome;
  const auto step = [&](HRESULT iResult) { outcome.ok = outcome.ok && SUCCEEDED(iResult); };
  TEVGNSession session;
  TEVGNNameManager* rawManager = nullptr;
  step(session.CreateNameManager(rawManager));
  if (!rawManager) return (outcome.ok = false), outcome;
  const TEVGNRefPtr<TEVGNNameManager> manager(rawManager);  // adopts the one reference

  // The parent: cells named as an earlier operation would have.
  TEVBody_var parent = TEVBody::Create();
  std::vector<TEVCell*> inputs;
  for (int i = 0; i < iCells; ++i) {
    TEVCell* cell = parent->CreateCell(2);
    const std::string text = "face" + std::to_string(i);
    const NamePtr name = MakeName({text.c_str()});
    step(manager->AddNameToCell(TEVCell_var(cell), name.Get()));
    inputs.push_back(cell);
  }

  TEVBody_var body = TEVBody::Create();
  TEVNUVJournalList journal;
  std::vector<TEVCell*> outputs;
  TEVListPtrTEVCell expected;
  for (int i = 0; i < iCells; ++i) {
    TEVCell* cell = body->CreateCell(2);
    outputs.push_back(cell);
    expected.AppendObject(cell);
    TEVNUVJournalItem* item = nullptr;
    switch (i % 4) {
      case 0:
        item = journal.AppendItem(kTEVNUVItemCreate);
        step(item->AddFirstObj(inputs[static_cast<std::size_t>(i)]));
        step(item->SetAssociatedInfo(("made" + std::to_string(i)).c_str()));
        break;
      case 1:
        item = journal.AppendItem(kTEVNUVItemKeep);
        step(item->AddFirstObj(inputs[static_cast<std::size_t>(i)]));
        break;
      case 2:
        item = journal.AppendItem(kTEVNUVItemModify);
        step(item->AddFirstObj(inputs[static_cast<std::size_t>(i)]));
        break;
      default:
        item = journal.AppendItem(kTEVNUVItemMerge);
        step(item->AddFirstObj(inputs[static_cast<std::size_t>(i)]));
        step(item->AddFirstObj(inputs[static_cast<std::size_t>(i - 1)]));
        break;
    }
    step(item->AddLastObj(cell));
  }
  step(body->SetExpectedCells(expected));
  const TEVGNRefPtr<TEVGNOperationId> operation = MakeOperationId();
  step(session.CreateNaming(body, journal, *operation));
  step(session.CheckNaming(body));
  for (TEVCell* cell : outputs) {
    TEVGNName* name = nullptr;
    step(manager->GetNameOfCell(TEVCell_var(cell), name));  // lent
    outcome.names.push_back(name ? Texts(*name) : std::vector<std::string>{});
  }
  return outcome;
}

TEST(SessionThreadsTest, ThreadsNamingModelsThatShareNothingFindWhatOneThreadFinds) {
  constexpr int kCells = 64;
  const Outcome alone = NameOwnModel(kCells);
  ASSERT_TRUE(alone.ok);
  ASSERT_EQ(alone.names.size(), static_cast<std::size_t>(kCells));
  EXPECT_EQ(alone.names[1], std::vector<std::string>{"face1"});  // kept: the parent's name
  EXPECT_EQ(alone.names[3].size(), 2u);                          // merged: both parents' names

  std::vector<Outcome> outcomes(8);
  std::vector<std::thread> threads;
  for (Outcome& outcome : outcomes)
    threads.emplace_back([&outcome] {
      for (int round = 0; round < 5 && outcome.ok; ++round) outcome = NameOwnModel(kCells);
    });
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < outcomes.size(); ++t) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(outcomes[t].ok);
    EXPECT_EQ(outcomes[t].names, alone.names);
  }
}

}  // namespace
