// Naming an operation's result (TEVGNSession::CreateNaming) per cell, each item kind against the bare
// work it cannot avoid, measured in the same iterations:
//   Transfer    keep and modify items, one input and one output each, against one lookup of the
//               input's attribute and one attach of it on a fresh cell;
//   Creation    create items, two named inputs and one output each, against the bare digest of
//               the item's message;
//   Completion  an empty journal and every cell expected, against one lookup in a hash table and one
//               attach of a shared attribute on a fresh cell;
//   Mix         a realistic journal (mostly transfers and creations, some compositions, the rest named
//               in the completion phase) against one bare digest of a name's message per cell.
// Each reports the time of CreateNaming per cell (ns_per_cell), the baseline per cell (base_ns_per_cell)
// and their ratio; the body and journal are built, and destroyed, outside the timed part.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "TEVBody.h"
#include "TEVCell.h"
#include "TEVCellHashTable.h"
#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVGNSession.h"
#include "TEVListPtrTEVCell.h"
#include "TEVListPtrTEVGeometry.h"
#include "TEVNUVJournalList.h"
#include "TEVSysSimpleHashTable.h"
#include "VORSysHash.h"
#include "attributes/TEVGNNameAttribute.h"
#include "names/TEVGNNameRoot.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Hex32(unsigned iSeed, unsigned iIndex) {
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", iSeed, iIndex, iSeed * 2654435761u + iIndex, 0x5eedu);
  return text;
}

TEVGNRefPtr<TEVGNOperationId> Operation() {
  TEVUuid uuid;
  TEVUuid::Parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8", uuid);
  return TEVGNRefPtr<TEVGNOperationId>(new TEVGNOperationId(uuid));
}

// The previous operation's result: cells that each carry a name of their own.
struct Inputs {
  explicit Inputs(int iCount) {
    TEVGNNameManager* created = nullptr;
    BenchRequire(TEVGNSession().CreateNameManager(created), "CreateNameManager");
    const TEVGNRefPtr<TEVGNNameManager> manager(created);
    for (int i = 0; i < iCount; ++i) {
      TEVCell* cell = body->CreateCell(2);
      TEVListValTEVUnicodeString content;
      content.Append(TEVUnicodeString(Hex32(1, static_cast<unsigned>(i)).c_str()));
      TEVGNRefPtr<TEVGNName> name;
      BenchRequire(manager->BuildFromContent(content, name.Out()), "BuildFromContent");
      BenchRequire(manager->AddNameToCell(TEVCell_var(cell), name.Get()), "AddNameToCell");
      cells.push_back(cell);
      strings.push_back(Hex32(1, static_cast<unsigned>(i)));
    }
  }
  TEVBody_var body = TEVBody::Create();
  std::vector<TEVCell*> cells;
  std::vector<std::string> strings;
};

enum class Kind { kTransfer, kCreation, kComposition, kCompletion, kNoise };

// What one result cell of the mix is made by, in a repeating pattern of 20: 10 transfers (8 kept, 2
// modified), 6 creations, 1 composition, 3 left to the completion phase; every tenth item is followed
// by an entry without item or an item of a type that names nothing.
Kind MixKind(int iCell) {
  static constexpr Kind kPattern[20] = {
      Kind::kTransfer, Kind::kCreation,   Kind::kTransfer, Kind::kTransfer,    Kind::kCompletion,
      Kind::kCreation, Kind::kTransfer,   Kind::kTransfer, Kind::kComposition, Kind::kCreation,
      Kind::kTransfer, Kind::kCompletion, Kind::kTransfer, Kind::kCreation,    Kind::kTransfer,
      Kind::kCreation, Kind::kCompletion, Kind::kTransfer, Kind::kCreation,    Kind::kTransfer};
  return kPattern[iCell % 20];
}

// One result body and its journal: cell i made by kind(i) from input cells i and i + 1.
struct Result {
  template <class KindOf>
  Result(const Inputs& iInputs, int iCells, KindOf iKindOf, bool iExpectAll) {
    TEVListPtrTEVCell expected;
    const int inputs = static_cast<int>(iInputs.cells.size());
    for (int i = 0; i < iCells; ++i) {
      TEVCell* cell = body->CreateCell(2);
      expected.Append(cell);
      TEVCell* first = iInputs.cells[static_cast<std::size_t>(i % inputs)];
      TEVCell* second = iInputs.cells[static_cast<std::size_t>((i + 1) % inputs)];
      TEVNUVJournalItem* item = nullptr;
      switch (iKindOf(i)) {
        case Kind::kTransfer:
          item = journal.AppendItem(i % 5 == 1 ? kTEVNUVItemModify : kTEVNUVItemKeep);
          BenchRequire(item->AddFirstObj(first), "AddFirstObj");
          break;
        case Kind::kCreation:
          item = journal.AppendItem(kTEVNUVItemCreate);
          BenchRequire(item->AddFirstObj(first), "AddFirstObj");
          BenchRequire(item->AddFirstObj(second), "AddFirstObj");
          if (i % 3 == 0) BenchRequire(item->SetAssociatedInfo("Pad.1"), "SetAssociatedInfo");
          break;
        case Kind::kComposition:
          item = journal.AppendItem(kTEVNUVItemMerge);
          BenchRequire(item->AddFirstObj(first), "AddFirstObj");
          BenchRequire(item->AddFirstObj(second), "AddFirstObj");
          break;
        case Kind::kCompletion:
        case Kind::kNoise:
          break;
      }
      if (item) BenchRequire(item->AddLastObj(cell), "AddLastObj");
      if (i % 10 == 9) {
        if (i % 20 == 19) {
          journal.AppendEntry();
        } else {
          BenchRequire(journal.AppendItem(22)->AddFirstObj(first), "AddFirstObj");
        }
      }
    }
    if (iExpectAll) BenchRequire(body->SetExpectedCells(expected), "SetExpectedCells");
  }
  TEVBody_var body = TEVBody::Create();
  TEVNUVJournalList journal;
};

// Fresh cells for a baseline's attaches.
struct Targets {
  explicit Targets(int iCount) {
    for (int i = 0; i < iCount; ++i) cells.push_back(body->CreateCell(2));
  }
  TEVBody_var body = TEVBody::Create();
  std::vector<TEVCell*> cells;
};

double Seconds(Clock::time_point iStart) {
  return std::chrono::duration<double>(Clock::now() - iStart).count();
}

void Digest(const std::string& iMessage) {
  unsigned char* digest = nullptr;
  int length = 0;
  VORSysHash_Digest(0, iMessage.data(), static_cast<int>(iMessage.size()), digest, length);
  benchmark::DoNotOptimize(digest);
  ::operator delete(digest);
}

// The memory the naming of a result cannot avoid, walked without naming anything: every journal item's
// objects, the name of every input cell (down to its first string), the name attribute slot of every
// output and expected cell, and the named-cell set (a fresh one: an insert per treated output, a
// lookup per expected cell). Run on the result just named, in journal order.
double Floor(const Result& iResult) {
  const TEVNUVAttrId* id = TEVGNNameAttribute::ModuleAttributeId();
  TEVListPtrTEVGeometry inputs, outputs;
  TEVListPtrTEVCell expected;
  TEVCellHashTable named(0, TEVCellHashTable::HashKeyFunction, TEVCellHashTable::CompareFunction);
  const auto cellAt = [](const TEVListPtrTEVGeometry& iList, int iPosition) {
    return static_cast<TEVCell*>(iList[iPosition]);
  };
  std::size_t sink = 0;
  const Clock::time_point start = Clock::now();
  for (TEVNUVJournal* entry = iResult.journal.Next(nullptr); entry; entry = iResult.journal.Next(entry)) {
    const TEVNUVJournalItem* item = entry->GetItem();
    if (!item) continue;
    item->GetFirstObjs(inputs);
    item->GetLastObjs(outputs);
    const int type = item->GetType();
    const bool names = type == kTEVNUVItemCreate || type == kTEVNUVItemKeep || type == kTEVNUVItemModify ||
                       type == kTEVNUVItemMerge;
    for (int i = 1; i <= inputs.Size(); ++i) {
      TEVGNName* name = nullptr;
      BenchRequire(static_cast<TEVGNNameAttribute*>(cellAt(inputs, i)->FindAttribute(id))->GetName(name),
                   "GetName");
      sink += static_cast<unsigned char>(TEVGNNameRoot::OwnKind(*name)->ContentView()[0].View()[0]);
    }
    for (int i = 1; i <= outputs.Size(); ++i) {
      TEVCell* cell = cellAt(outputs, i);
      sink += reinterpret_cast<std::uintptr_t>(cell->FindAttribute(id)) & 1;
      if (names) named.Insert(cell);
    }
  }
  iResult.body->GetExpectedCells(expected);
  const TEVListPtrTEVCell& cells = expected;
  for (int i = 1; i <= cells.Size(); ++i) {
    if (!named.Locate(cells[i])) sink += reinterpret_cast<std::uintptr_t>(cells[i]->FindAttribute(id)) & 1;
  }
  benchmark::DoNotOptimize(sink);
  return Seconds(start);
}

// Times CreateNaming on a fresh result per iteration, and the baseline after it on its own data; with
// iWithFloor, also the memory floor of that result.
template <class MakeResult, class Baseline>
void Measure(benchmark::State& state, int iCells, MakeResult iMakeResult, Baseline iBaseline,
             bool iWithFloor = false) {
  TEVGNRefPtr<TEVGNOperationId> op = Operation();
  double named = 0;
  double base = 0;
  double floor = 0;
  long long cells = 0;
  for (auto _ : state) {
    auto result = iMakeResult();
    const Clock::time_point start = Clock::now();
    const HRESULT hr = TEVGNSession().CreateNaming(result->body, result->journal, *op);
    const double seconds = Seconds(start);
    if (FAILED(hr)) {
      state.SkipWithError("CreateNaming failed");
      break;
    }
    state.SetIterationTime(seconds);
    named += seconds;
    if (iWithFloor) floor += Floor(*result);
    base += iBaseline();
    cells += iCells;
  }
  if (cells == 0) return;
  const double perCell = 1e9 / static_cast<double>(cells);
  state.counters["ns_per_cell"] = named * perCell;
  state.counters["base_ns_per_cell"] = base * perCell;
  state.counters["ratio"] = named / base;
  if (iWithFloor) {
    state.counters["floor_ns_per_cell"] = floor * perCell;
    state.counters["above_floor_ns_per_cell"] = (named - floor) * perCell;
  }
  state.counters["cells"] = iCells;
}

void BM_Transfer(benchmark::State& state) {
  TEVGNStartUp::Run();
  const int n = static_cast<int>(state.range(0));
  const Inputs inputs(n);
  const TEVNUVAttrId* id = TEVGNNameAttribute::ModuleAttributeId();
  Measure(
      state, n,
      [&] {
        return std::make_unique<Result>(
            inputs, n, [](int) { return Kind::kTransfer; }, false);
      },
      [&] {
        const Targets targets(n);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < n; ++i) {
          TEVNUVAttribute* attribute = inputs.cells[static_cast<std::size_t>(i)]->FindAttribute(id);
          BenchRequire(targets.cells[static_cast<std::size_t>(i)]->PutAttribute(attribute), "PutAttribute");
        }
        return Seconds(start);
      });
}

void BM_Creation(benchmark::State& state) {
  TEVGNStartUp::Run();
  const int n = static_cast<int>(state.range(0));
  const Inputs inputs(n);
  // The messages CreateGNName digests: the identifier's text, the item text, the sorted input strings.
  TEVUnicodeString prefix;
  BenchRequire(Operation()->GetContent(prefix), "GetContent");
  std::vector<std::string> messages;
  for (int i = 0; i < n; ++i) {
    std::string a = inputs.strings[static_cast<std::size_t>(i)];
    std::string b = inputs.strings[static_cast<std::size_t>((i + 1) % n)];
    if (b < a) std::swap(a, b);
    messages.push_back(std::string(prefix.CastToCharPtr()) + (i % 3 == 0 ? "Pad.1" : "") + a + b);
  }
  Measure(
      state, n,
      [&] {
        return std::make_unique<Result>(
            inputs, n, [](int) { return Kind::kCreation; }, false);
      },
      [&] {
        const Clock::time_point start = Clock::now();
        for (const std::string& message : messages) Digest(message);
        return Seconds(start);
      });
}

void BM_Completion(benchmark::State& state) {
  TEVGNStartUp::Run();
  const int n = static_cast<int>(state.range(0));
  const Inputs inputs(1);
  Measure(
      state, n,
      [&] {
        return std::make_unique<Result>(
            inputs, n, [](int) { return Kind::kCompletion; }, true);
      },
      [&] {
        // The shared attribute, found by the key of its name in a table of one element.
        const Targets targets(n);
        TEVNUVAttribute* attribute = inputs.cells[0]->FindAttribute(TEVGNNameAttribute::ModuleAttributeId());
        TEVSysSimpleHashTable table(
            0,
            [](void* iElement) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(iElement)); },
            [](void* a, void* b) { return a == b ? 1 : 0; });
        table.Insert(attribute);
        const unsigned key = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(attribute));
        const Clock::time_point start = Clock::now();
        for (TEVCell* cell : targets.cells) {
          auto* found = static_cast<TEVNUVAttribute*>(table.KeyLocate(key));
          BenchRequire(cell->PutAttribute(found), "PutAttribute");
        }
        return Seconds(start);
      });
}

void BM_Mix(benchmark::State& state) {
  TEVGNStartUp::Run();
  const int n = static_cast<int>(state.range(0));
  const Inputs inputs(n);
  TEVUnicodeString prefix;
  BenchRequire(Operation()->GetContent(prefix), "GetContent");
  // One name's message per cell, distinct from cell to cell.
  std::vector<std::string> messages;
  for (int i = 0; i < n; ++i) {
    messages.push_back(std::string(prefix.CastToCharPtr()) + inputs.strings[static_cast<std::size_t>(i)] +
                       inputs.strings[static_cast<std::size_t>((i + 1) % n)]);
  }
  Measure(
      state, n, [&] { return std::make_unique<Result>(inputs, n, MixKind, true); },
      [&] {
        const Clock::time_point start = Clock::now();
        for (const std::string& message : messages) Digest(message);
        return Seconds(start);
      },
      true);
}

}  // namespace

BENCHMARK(BM_Transfer)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Creation)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Completion)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix)->RangeMultiplier(10)->Range(1000, 1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
