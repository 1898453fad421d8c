#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite. The tests are built whatever
# the build folder's cache says (a folder configured by the README's install recipe has them off), and a
# run that finds no test fails rather than passes.
# Usage: scripts/test.sh [build-dir]   (extra CMake options in TEV_CMAKE_ARGS; TEV_JOBS caps the parallel
# test runs, default the number of processors)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

"$root/scripts/setup.sh" test
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEV_WERROR=ON ${TEV_CMAKE_ARGS:-} \
  -DTEV_BUILD_TESTS=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "${TEV_JOBS:-$(nproc)}"
