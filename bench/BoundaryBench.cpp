// Boundaries of the stand-in modeler's bodies on a grid of square faces (n x n faces, their edges and
// vertices: about 4n^2 cells, 8n^2 boundary references): building the body, indexing the reverse
// relations, saving and loading its model file, each with boundaries (/1) and without (/0) in the
// same run, so that the cost boundaries add per cell is read from one run. The index benchmark also
// reports the heap that the boundaries and their index take per boundary reference, measured by the
// allocator (mallinfo2) around recording and indexing.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "TEVModelFile.h"

namespace {

// A grid of n x n faces whose side gives about iCells cells.
std::uint32_t Side(std::int64_t iCells) {
  std::uint32_t n = 1;
  while (4ull * (n + 1) * (n + 1) <= static_cast<unsigned long long>(iCells)) ++n;
  return n;
}

// Vertices first, then the edges along rows, the edges along columns, the faces; each face's loop
// goes around it. Returns the number of boundary references recorded.
std::size_t BuildGrid(TEVBody& ioBody, std::uint32_t iSide, bool iBoundaries) {
  const std::uint32_t n = iSide;
  const std::uint32_t vertices = (n + 1) * (n + 1), rows = (n + 1) * n, columns = n * (n + 1);
  for (std::uint32_t v = 0; v < vertices; ++v) (void)ioBody.CreateCell(0);
  for (std::uint32_t e = 0; e < rows + columns; ++e) (void)ioBody.CreateCell(1);
  for (std::uint32_t f = 0; f < n * n; ++f) (void)ioBody.CreateCell(2);
  if (!iBoundaries) return 0;
  const auto vertex = [&](std::uint32_t i, std::uint32_t j) { return 1 + i * (n + 1) + j; };
  const auto row = [&](std::uint32_t i, std::uint32_t j) { return 1 + vertices + i * n + j; };
  const auto column = [&](std::uint32_t i, std::uint32_t j) { return 1 + vertices + rows + i * (n + 1) + j; };
  const std::array<std::uint32_t, 1> two = {2}, four = {4};
  std::size_t references = 0;
  for (std::uint32_t i = 0; i <= n; ++i)
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::array<std::uint32_t, 2> ends = {vertex(i, j), vertex(i, j + 1)};
      BenchRequire(ioBody.SetBoundary(static_cast<int>(row(i, j)), two, ends), "TEVBody::SetBoundary");
      references += 2;
    }
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t j = 0; j <= n; ++j) {
      const std::array<std::uint32_t, 2> ends = {vertex(i, j), vertex(i + 1, j)};
      BenchRequire(ioBody.SetBoundary(static_cast<int>(column(i, j)), two, ends), "TEVBody::SetBoundary");
      references += 2;
    }
  const std::uint32_t firstFace = vertices + rows + columns + 1;
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::array<std::uint32_t, 4> loop = {row(i, j), column(i, j + 1), row(i + 1, j), column(i, j)};
      BenchRequire(ioBody.SetBoundary(static_cast<int>(firstFace + i * n + j), four, loop),
                   "TEVBody::SetBoundary");
      references += 4;
    }
  return references;
}

TEVModel GridModel(std::uint32_t iSide, bool iBoundaries) {
  TEVModel model;
  TEVBody_var body = TEVBody::Create();
  BuildGrid(*body, iSide, iBoundaries);
  model.AddBody(body);
  return model;
}

void SetCells(benchmark::State& ioState, const TEVBody& iBody) {
  ioState.counters["cells"] = iBody.GetCellCount();
  ioState.SetItemsProcessed(static_cast<std::int64_t>(ioState.iterations()) * iBody.GetCellCount());
}

void BM_BoundaryBuild(benchmark::State& ioState) {
  const std::uint32_t side = Side(ioState.range(0));
  const bool boundaries = ioState.range(1) != 0;
  int cells = 0;
  for (auto _ : ioState) {
    TEVBody_var body = TEVBody::Create();
    BuildGrid(*body, side, boundaries);
    cells = body->GetCellCount();
    benchmark::DoNotOptimize(body.GetPointer());
  }
  ioState.counters["cells"] = cells;
  ioState.SetItemsProcessed(static_cast<std::int64_t>(ioState.iterations()) * cells);
}

// The reverse index, built anew each iteration (a cell made marks it stale without touching the
// boundaries); the heap counters come from one body built for them before the timing.
void BM_BoundaryIndex(benchmark::State& ioState) {
  const std::uint32_t side = Side(ioState.range(0));
  const std::size_t before = mallinfo2().uordblks;
  TEVBody_var measured = TEVBody::Create();
  BuildGrid(*measured, side, false);
  const std::size_t cellsOnly = mallinfo2().uordblks;
  measured = TEVBody::Create();
  const std::size_t start = mallinfo2().uordblks;
  const std::size_t references = BuildGrid(*measured, side, true);
  const std::size_t recorded = mallinfo2().uordblks;
  measured->BuildTopologyIndex();
  const std::size_t indexed = mallinfo2().uordblks;
  // What the boundaries add to the same body without them: the heap after indexing, less the heap
  // of the body's cells alone (measured just before on an identical body).
  const double cellBytes = static_cast<double>(cellsOnly - before);
  ioState.counters["refs"] = static_cast<double>(references);
  ioState.counters["B/ref recorded"] = (static_cast<double>(recorded - start) - cellBytes) / references;
  ioState.counters["B/ref indexed"] = (static_cast<double>(indexed - start) - cellBytes) / references;
  for (auto _ : ioState) {
    (void)measured->CreateCell(0);
    measured->BuildTopologyIndex();
  }
  SetCells(ioState, *measured);
}

void BM_BoundarySave(benchmark::State& ioState) {
  const TEVModel model = GridModel(Side(ioState.range(0)), ioState.range(1) != 0);
  std::vector<unsigned char> bytes;
  std::string error;
  for (auto _ : ioState) {
    BenchRequire(TEVModelFile::SaveToBytes(model, bytes, error), "TEVModelFile::SaveToBytes");
    benchmark::DoNotOptimize(bytes.data());
  }
  ioState.counters["file bytes"] = static_cast<double>(bytes.size());
  SetCells(ioState, *model.GetBody(1));
}

void BM_BoundaryLoad(benchmark::State& ioState) {
  std::vector<unsigned char> bytes;
  std::string error;
  int cells = 0;
  {
    const TEVModel model = GridModel(Side(ioState.range(0)), ioState.range(1) != 0);
    BenchRequire(TEVModelFile::SaveToBytes(model, bytes, error), "TEVModelFile::SaveToBytes");
    cells = model.GetBody(1)->GetCellCount();
  }
  for (auto _ : ioState) {
    TEVModel loaded;
    TEVModelLoadReport report;
    BenchRequire(TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), loaded, report),
                 "TEVModelFile::LoadFromBytes");
    benchmark::DoNotOptimize(loaded.GetBodyCount());
  }
  ioState.counters["cells"] = cells;
  ioState.SetItemsProcessed(static_cast<std::int64_t>(ioState.iterations()) * cells);
}

void Sizes(benchmark::internal::Benchmark* ioBench) {
  for (std::int64_t cells : {1000, 10000, 100000, 1000000})
    for (std::int64_t boundaries : {0, 1}) ioBench->Args({cells, boundaries});
}

BENCHMARK(BM_BoundaryBuild)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundaryIndex)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundarySave)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundaryLoad)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace
