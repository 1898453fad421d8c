// The name manager on bodies of N cells: putting N distinct names and N equal names on the cells, then
// reading them back one by one and in one batch. Each benchmark reports the time per cell
// ("ns_per_cell"), which must not grow with N: a name costs one hash lookup and the equality tests of
// its key's chain, never a walk over the names already given.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "TEVBody.h"
#include "TEVCell.h"
#include "TEVGNName.h"
#include "TEVGNRefPtr.h"
#include "TEVListPtrTEVGNName.h"
#include "attributes/TEVGNAttributeManager.h"
#include "attributes/TEVGNNameAttribute.h"

namespace {

using NamePtr = TEVGNRefPtr<TEVGNName>;
using ManagerPtr = TEVGNRefPtr<TEVGNAttributeManager>;

// N faces of one body, all of them expected to carry a name.
struct Body {
  explicit Body(int iCells) : body(TEVBody::Create()) {
    cells.reserve(static_cast<std::size_t>(iCells));
    TEVListPtrTEVCell expected;
    for (int i = 0; i < iCells; ++i) {
      cells.emplace_back(body->CreateCell(2));
      expected.Append(cells.back().GetPointer());
    }
    BenchRequire(body->SetExpectedCells(expected), "SetExpectedCells");
  }
  TEVBody_var body;
  std::vector<TEVCell_var> cells;
};

// N names of one 32-character string each: all different, or all equal (separately built objects).
std::vector<NamePtr> Names(int iCount, bool iEqual) {
  const TEVListValTEVUnicodeString strings = HexStrings(iEqual ? 1 : iCount, 7);
  std::vector<NamePtr> names;
  names.reserve(static_cast<std::size_t>(iCount));
  for (int i = 1; i <= iCount; ++i) {
    TEVListValTEVUnicodeString content;
    content.Append(strings[iEqual ? 1 : i]);
    NamePtr name;
    BenchRequire(TEVGNName::BuildFromContent(content, name.Out()), "BuildFromContent");
    names.push_back(std::move(name));
  }
  return names;
}

// N cells, each named with a name of its own through one manager.
struct NamedBody {
  explicit NamedBody(int iCells)
      : names(Names(iCells, false)), body(iCells), manager(new TEVGNAttributeManager) {
    for (int i = 0; i < iCells; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (FAILED(manager->AddNameToCell(body.cells[k], names[k].Get()))) std::abort();
    }
  }
  std::vector<NamePtr> names;
  Body body;
  ManagerPtr manager;
};

void PerCell(benchmark::State& state, int iCells) {
  state.SetItemsProcessed(state.iterations() * iCells);
  state.counters["ns_per_cell"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * iCells,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each iteration names a fresh body through a fresh manager; only the AddNameToCell calls are timed.
void AddNameToCell(benchmark::State& state, bool iEqual) {
  TEVGNStartUp::Run();
  const int n = static_cast<int>(state.range(0));
  const std::vector<NamePtr> names = Names(n, iEqual);
  for (auto _ : state) {
    state.PauseTiming();
    {
      Body body(n);
      ManagerPtr manager(new TEVGNAttributeManager);
      state.ResumeTiming();
      for (int i = 0; i < n; ++i) {
        BenchRequire(manager->AddNameToCell(body.cells[static_cast<std::size_t>(i)],
                                            names[static_cast<std::size_t>(i)].Get()),
                     "AddNameToCell");
      }
      state.PauseTiming();
      if (manager->GetCoupleCount() != (iEqual ? 1 : n)) state.SkipWithError("unexpected number of couples");
    }
    state.ResumeTiming();
  }
  PerCell(state, n);
}

void BM_AddNameToCell_Distinct(benchmark::State& state) {
  AddNameToCell(state, false);
}

void BM_AddNameToCell_Equal(benchmark::State& state) {
  AddNameToCell(state, true);
}

// The memory floor of the distinct case: N inserts of the same 32-character keys into a standard hash map
// that starts empty, as the manager's table does. Its time per key grows with N for the same reason
// (a working set that leaves the caches), so the ratio of the two is what must stay flat.
void BM_Baseline_StdHashInsertDistinct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TEVListValTEVUnicodeString strings = HexStrings(n, 7);
  for (auto _ : state) {
    std::unordered_map<std::string_view, int> table;
    for (int i = 1; i <= n; ++i) table.emplace(strings[i].View(), i);
    benchmark::DoNotOptimize(table.size());
    state.PauseTiming();
    table = {};
    state.ResumeTiming();
  }
  PerCell(state, n);
}

void BM_GetNameOfCell(benchmark::State& state) {
  TEVGNStartUp::Run();
  const int n = static_cast<int>(state.range(0));
  const NamedBody named(n);
  const Body& body = named.body;
  TEVGNAttributeManager* manager = named.manager.Get();
  for (auto _ : state) {
    for (const TEVCell_var& cell : body.cells) {
      TEVGNName* name = nullptr;
      BenchRequire(manager->GetNameOfCell(cell, name), "GetNameOfCell");
      benchmark::DoNotOptimize(name);
    }
  }
  PerCell(state, n);
}

// The expected cells and their names into lists that already have room, as a caller that reuses its
// lists has.
void BM_BatchGet(benchmark::State& state) {
  TEVGNStartUp::Run();
  const int n = static_cast<int>(state.range(0));
  const NamedBody named(n);
  const Body& body = named.body;
  TEVGNAttributeManager* manager = named.manager.Get();
  TEVListPtrTEVCell cells(n);
  TEVListPtrTEVGNName read(n);
  for (auto _ : state) {
    read.RemoveAll(TEVCollec::KeepAllocatedMemory);
    if (FAILED(manager->BatchGet(body.body, cells, &read)) || read.Size() != n)
      state.SkipWithError("BatchGet failed");
    benchmark::DoNotOptimize(read.Size());
  }
  PerCell(state, n);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_AddNameToCell_Distinct)->Apply(Sizes);
BENCHMARK(BM_AddNameToCell_Equal)->Apply(Sizes);
BENCHMARK(BM_Baseline_StdHashInsertDistinct)->Apply(Sizes);
BENCHMARK(BM_GetNameOfCell)->Apply(Sizes);
BENCHMARK(BM_BatchGet)->Apply(Sizes);
