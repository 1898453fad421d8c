// The benchmarks' entry point: Google Benchmark's own, plus the build type of the code under measure in
// the printed context. (Debian's build of Google Benchmark itself is made without NDEBUG, so it warns that
// "Library was built as DEBUG" about itself whatever the build type of this project.)
#include <benchmark/benchmark.h>

#ifndef TEVGN_BENCH_BUILD_TYPE
#define TEVGN_BENCH_BUILD_TYPE "unknown"
#endif

int main(int argc, char** argv) {
  benchmark::AddCustomContext("TEVGNModel build type", TEVGN_BENCH_BUILD_TYPE);
#ifdef NDEBUG
  benchmark::AddCustomContext("TEVGNModel assertions", "off (NDEBUG)");
#else
  benchmark::AddCustomContext("TEVGNModel assertions", "on: timings are not representative");
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
