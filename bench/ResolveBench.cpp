// Qualified references in a body of about 1e5 cells (a grid of n x n faces with their edges and
// vertices, every cell named; the faces in pairs share a name, as the pieces of split faces do):
// indexing the body once, then making one reference and resolving one, each against the index.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>

#include "BenchSupport.h"
#include "TEVBody.h"
#include "TEVGNName.h"
#include "TEVGNRefPtr.h"
#include "TEVGNResolver.h"
#include "TEVGNStability.h"
#include "attributes/TEVGNAttributeManager.h"

namespace {

struct NamedGrid {
  TEVBody_var body = TEVBody::Create();
  TEVGNRefPtr<TEVGNNameManager> manager{new TEVGNAttributeManager()};
  int middleFace = 0;

  explicit NamedGrid(std::uint32_t n) {
    TEVGNStartUp::Run();
    const std::uint32_t vertices = (n + 1) * (n + 1), rows = (n + 1) * n, columns = n * (n + 1);
    const auto vertex = [&](std::uint32_t i, std::uint32_t j) { return 1 + i * (n + 1) + j; };
    const auto row = [&](std::uint32_t i, std::uint32_t j) { return 1 + vertices + i * n + j; };
    const auto column = [&](std::uint32_t i, std::uint32_t j) {
      return 1 + vertices + rows + i * (n + 1) + j;
    };
    const std::uint32_t firstFace = vertices + rows + columns + 1;
    for (std::uint32_t c = 1; c < firstFace + n * n; ++c)
      (void)body->CreateCell(c < 1 + vertices ? 0 : c < firstFace ? 1 : 2);
    const std::array<std::uint32_t, 1> two = {2}, four = {4};
    for (std::uint32_t i = 0; i <= n; ++i)
      for (std::uint32_t j = 0; j < n; ++j) {
        const std::array<std::uint32_t, 2> ends = {vertex(i, j), vertex(i, j + 1)};
        BenchRequire(body->SetBoundary(static_cast<int>(row(i, j)), two, ends), "TEVBody::SetBoundary");
      }
    for (std::uint32_t i = 0; i < n; ++i)
      for (std::uint32_t j = 0; j <= n; ++j) {
        const std::array<std::uint32_t, 2> ends = {vertex(i, j), vertex(i + 1, j)};
        BenchRequire(body->SetBoundary(static_cast<int>(column(i, j)), two, ends), "TEVBody::SetBoundary");
      }
    for (std::uint32_t i = 0; i < n; ++i)
      for (std::uint32_t j = 0; j < n; ++j) {
        const std::array<std::uint32_t, 4> loop = {row(i, j), column(i, j + 1), row(i + 1, j), column(i, j)};
        BenchRequire(body->SetBoundary(static_cast<int>(firstFace + i * n + j), four, loop),
                     "TEVBody::SetBoundary");
      }
    middleFace = static_cast<int>(firstFace + (n / 2) * n + n / 2);
    // Names of 32 hexadecimal digits; faces 2k and 2k + 1 share one.
    for (int c = 1; c <= body->GetCellCount(); ++c) {
      const int key = c >= static_cast<int>(firstFace)
                          ? static_cast<int>(firstFace) + (c - static_cast<int>(firstFace)) / 2
                          : c;
      char text[33];
      std::snprintf(text, sizeof text, "%08x%08x%08x%08x", key, key * 7, key * 13, 0x5eed);
      TEVListValTEVUnicodeString content;
      content.Append(TEVUnicodeString(text));
      TEVGNRefPtr<TEVGNName> name;
      BenchRequire(TEVGNName::BuildFromContent(content, name.Out()), "TEVGNName::BuildFromContent");
      BenchRequire(manager->AddNameToCell(TEVCell_var(body->GetCell(c)), name.Get()), "AddNameToCell");
    }
  }
};

NamedGrid& Grid() {
  static NamedGrid grid(158);  // 4 * 158^2 + ... = 100,486 cells
  return grid;
}

// The same grid built again, with name objects of its own: a recompute in which nothing changed.
NamedGrid& Recomputed() {
  static NamedGrid grid(158);
  return grid;
}

void BM_ResolveIndexBody(benchmark::State& ioState) {
  NamedGrid& grid = Grid();
  for (auto _ : ioState) {
    TEVGNResolver resolver;
    BenchRequire(resolver.Index(grid.body, *grid.manager), "TEVGNResolver::Index");
    benchmark::DoNotOptimize(resolver);
  }
  ioState.counters["cells"] = grid.body->GetCellCount();
}
BENCHMARK(BM_ResolveIndexBody)->Unit(benchmark::kMillisecond);

void BM_ResolveCreateReference(benchmark::State& ioState) {
  NamedGrid& grid = Grid();
  TEVGNResolver resolver;
  BenchRequire(resolver.Index(grid.body, *grid.manager), "TEVGNResolver::Index");
  for (auto _ : ioState) {
    TEVGNQualifiedReference reference;
    BenchRequire(resolver.CreateReference(grid.middleFace, reference), "TEVGNResolver::CreateReference");
    benchmark::DoNotOptimize(reference);
  }
  ioState.counters["cells"] = grid.body->GetCellCount();
}
BENCHMARK(BM_ResolveCreateReference)->Unit(benchmark::kMicrosecond);

// The face has one other cell of its name (its pair): two candidates scored.
void BM_ResolveReference(benchmark::State& ioState) {
  NamedGrid& grid = Grid();
  TEVGNResolver resolver;
  BenchRequire(resolver.Index(grid.body, *grid.manager), "TEVGNResolver::Index");
  TEVGNQualifiedReference reference;
  BenchRequire(resolver.CreateReference(grid.middleFace, reference), "TEVGNResolver::CreateReference");
  for (auto _ : ioState) {
    TEVGNResolution resolution;
    BenchRequire(resolver.Resolve(reference, resolution), "TEVGNResolver::Resolve");
    if (resolution.position != grid.middleFace) BenchRequire(E_FAIL, "resolving to the referenced face");
    benchmark::DoNotOptimize(resolution);
  }
  ioState.counters["cells"] = grid.body->GetCellCount();
}
BENCHMARK(BM_ResolveReference)->Unit(benchmark::kMicrosecond);

// The whole stability report between the grid and its recompute: both bodies indexed, every named cell's
// reference resolved in the other body, and each cell resolved to judged back. Every cell must be kept
// (the two faces of each name are told apart by their edges).
void BM_StabilityReport(benchmark::State& ioState) {
  NamedGrid& before = Grid();
  NamedGrid& after = Recomputed();
  const int cells = before.body->GetCellCount();
  for (auto _ : ioState) {
    TEVGNStabilityReport report;
    BenchRequire(report.Compare(before.body, *before.manager, after.body, *after.manager),
                 "TEVGNStabilityReport::Compare");
    if (report.Counts()[static_cast<std::size_t>(TEVGNVerdict::kKept)] != static_cast<std::size_t>(cells))
      BenchRequire(E_FAIL, "every cell kept");
    benchmark::DoNotOptimize(report);
  }
  ioState.counters["cells"] = cells;
  ioState.counters["ns_per_cell"] =
      benchmark::Counter(static_cast<double>(cells) * static_cast<double>(ioState.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StabilityReport)->Unit(benchmark::kMillisecond);

// A fan: one named vertex at the end of k edges that share one name (their other ends unnamed), as
// the apex of a cone split into k pieces. The apex's reference holds k neighbours of one name, and its
// one candidate has the same k: matching them must not cost k^2.
struct Fan {
  TEVBody_var body = TEVBody::Create();
  TEVGNRefPtr<TEVGNNameManager> manager{new TEVGNAttributeManager()};
  int apex = 0;

  // iClosed: each edge a closed curve on the apex (its one vertex), without a far end.
  explicit Fan(int iEdges, bool iClosed = false) {
    TEVGNStartUp::Run();
    TEVCell* top = body->CreateCell(0);
    apex = top->GetTag();
    const auto name = [&](TEVCell* iCell, const char* iText) {
      TEVListValTEVUnicodeString content;
      content.Append(TEVUnicodeString(iText));
      TEVGNRefPtr<TEVGNName> made;
      BenchRequire(TEVGNName::BuildFromContent(content, made.Out()), "TEVGNName::BuildFromContent");
      BenchRequire(manager->AddNameToCell(TEVCell_var(iCell), made.Get()), "AddNameToCell");
    };
    name(top, "apex");
    for (int e = 0; e < iEdges; ++e) {
      TEVCell* edge = body->CreateCell(1);
      if (iClosed)
        BenchRequire(body->SetEdgeVertices(edge, {top}), "TEVBody::SetEdgeVertices");
      else
        BenchRequire(body->SetEdgeVertices(edge, {top, body->CreateCell(0)}), "TEVBody::SetEdgeVertices");
      name(edge, "side");
    }
  }
};

void BM_ResolveFanApex(benchmark::State& ioState) {
  const Fan fan(static_cast<int>(ioState.range(0)));
  TEVGNResolver resolver;
  BenchRequire(resolver.Index(fan.body, *fan.manager), "TEVGNResolver::Index");
  TEVGNQualifiedReference reference;
  BenchRequire(resolver.CreateReference(fan.apex, reference), "TEVGNResolver::CreateReference");
  for (auto _ : ioState) {
    TEVGNResolution resolution;
    BenchRequire(resolver.Resolve(reference, resolution), "TEVGNResolver::Resolve");
    if (resolution.position != fan.apex) BenchRequire(E_FAIL, "resolving to the apex");
    benchmark::DoNotOptimize(resolution);
  }
  ioState.counters["edges"] = static_cast<double>(ioState.range(0));
}
BENCHMARK(BM_ResolveFanApex)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The apex's reference with a name that the body does not know (the apex was renamed), in a fan of
// closed edges: lost, with the one vertex around its k neighbours as suggestion, found without reading
// the k edges once per neighbour.
void BM_ResolveFanApexRenamed(benchmark::State& ioState) {
  const Fan fan(static_cast<int>(ioState.range(0)), true);
  TEVGNResolver resolver;
  BenchRequire(resolver.Index(fan.body, *fan.manager), "TEVGNResolver::Index");
  TEVGNQualifiedReference reference;
  BenchRequire(resolver.CreateReference(fan.apex, reference), "TEVGNResolver::CreateReference");
  reference.name = {"renamed"};
  for (auto _ : ioState) {
    TEVGNResolution resolution;
    BenchRequire(resolver.Resolve(reference, resolution), "TEVGNResolver::Resolve");
    if (resolution.suggestions.empty() || resolution.suggestions.front().position != fan.apex)
      BenchRequire(E_FAIL, "the apex as first suggestion");
    benchmark::DoNotOptimize(resolution);
  }
  ioState.counters["edges"] = static_cast<double>(ioState.range(0));
}
BENCHMARK(BM_ResolveFanApexRenamed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The stability report of the fan with itself, then the resolution behind the apex's line in full (its
// why names each of its k deciders): once the report is made, each line's words cost its neighbours.
void BM_StabilityFanApexResolution(benchmark::State& ioState) {
  const Fan fan(static_cast<int>(ioState.range(0)));
  TEVGNStabilityReport report;
  BenchRequire(report.Compare(fan.body, *fan.manager, fan.body, *fan.manager),
               "TEVGNStabilityReport::Compare");
  const TEVGNStabilityLine& apex = report.Lines().front();
  if (apex.oldPosition != fan.apex || apex.newPosition != fan.apex) BenchRequire(E_FAIL, "the apex kept");
  for (auto _ : ioState) {
    TEVGNResolution resolution;
    BenchRequire(report.GetResolution(apex, false, resolution), "TEVGNStabilityReport::GetResolution");
    benchmark::DoNotOptimize(resolution);
  }
  ioState.counters["edges"] = static_cast<double>(ioState.range(0));
}
BENCHMARK(BM_StabilityFanApexResolution)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
