// The tevgn tool on generated histories of N cells: reading a history, and running it (building the
// bodies and journals, naming and checking every body, saving the model file). Two operations of N/2
// cells each: a grid of faces, each made by an item with its own text, and of edges, each made from two
// faces; then a copy of the grid whose faces are kept and whose edges are modified.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "History.h"
#include "Run.h"

namespace {

std::string GenerateHistory(std::size_t iCells) {
  const std::size_t half = iCells / 4;  // faces (and edges) per operation
  std::string text = "{\"version\": 1, \"operations\": [\n";
  const auto cellLists = [&] {
    text += "\"cells\": {\"faces\": [";
    for (std::size_t i = 0; i < half; ++i) text += (i ? ",\"f" : "\"f") + std::to_string(i) + "\"";
    text += "], \"edges\": [";
    for (std::size_t i = 0; i < half; ++i) text += (i ? ",\"e" : "\"e") + std::to_string(i) + "\"";
    text += "]}, \"journal\": [\n";
  };
  text += "{\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": \"Grid\", ";
  cellLists();
  for (std::size_t i = 0; i < half; ++i)
    text += "{\"type\":21,\"outputs\":[\"Grid.f" + std::to_string(i) + "\"],\"text\":\"t" +
            std::to_string(i) + "\"},\n";
  for (std::size_t i = 0; i < half; ++i)
    text += std::string(i ? ",\n" : "") + "{\"type\":21,\"inputs\":[\"Grid.f" + std::to_string(i) +
            "\",\"Grid.f" + std::to_string((i + 1) % half) + "\"],\"outputs\":[\"Grid.e" + std::to_string(i) +
            "\"]}";
  text += "]},\n{\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c9\", \"body\": \"Moved\", ";
  cellLists();
  for (std::size_t i = 0; i < half; ++i)
    text += "{\"type\":23,\"inputs\":[\"Grid.f" + std::to_string(i) + "\"],\"outputs\":[\"Moved.f" +
            std::to_string(i) + "\"]},\n";
  for (std::size_t i = 0; i < half; ++i)
    text += std::string(i ? ",\n" : "") + "{\"type\":24,\"inputs\":[\"Grid.e" + std::to_string(i) +
            "\"],\"outputs\":[\"Moved.e" + std::to_string(i) + "\"]}";
  text += "]}]}\n";
  return text;
}

void BM_ToolLoadHistory(benchmark::State& ioState) {
  const std::string text = GenerateHistory(static_cast<std::size_t>(ioState.range(0)));
  for (auto _ : ioState) {
    tevgn::History history = tevgn::ParseHistory(text, "bench.json");
    benchmark::DoNotOptimize(history.operations.data());
  }
  ioState.counters["cells/s"] = benchmark::Counter(static_cast<double>(ioState.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  ioState.counters["history MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_ToolRunHistory(benchmark::State& ioState) {
  const std::string text = GenerateHistory(static_cast<std::size_t>(ioState.range(0)));
  const std::string model =
      (std::filesystem::temp_directory_path() / ("tevgn-bench-" + std::to_string(::getpid()) + ".model"))
          .string();
  tevgn::RunOptions options;
  options.quiet = true;
  std::ostringstream out;
  std::ostringstream err;
  for (auto _ : ioState) {
    const tevgn::History history = tevgn::ParseHistory(text, "bench.json");
    if (tevgn::RunHistory(history, model, options, out, err) != tevgn::kSuccess) {
      ioState.SkipWithError(err.str().c_str());
      break;
    }
  }
  std::error_code error;
  ioState.counters["model MB"] = static_cast<double>(std::filesystem::file_size(model, error)) / 1e6;
  std::filesystem::remove(model, error);
  ioState.counters["cells/s"] = benchmark::Counter(static_cast<double>(ioState.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ToolLoadHistory)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ToolRunHistory)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
