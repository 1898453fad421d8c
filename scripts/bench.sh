#!/usr/bin/env bash
# Builds the benchmarks in Release (in build-bench, or the folder in TEV_BENCH_BUILD) and runs them; every
# argument goes to Google Benchmark, e.g. --benchmark_filter=CreateGNName or --benchmark_repetitions=5.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TEV_BENCH_BUILD:-$root/build-bench}"

"$root/scripts/setup.sh" test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEV_BUILD_TESTS=OFF -DTEV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target TEVGNBench TEVGNToolBench
"$build/bench/TEVGNBench" "$@"
# The tool's suite: histories of up to 1,000,000 cells read, run and saved.
"$build/bench/TEVGNToolBench" "$@"
