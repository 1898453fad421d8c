#!/usr/bin/env bash
# Builds the suites whose tests use threads (digest, failure trace, attribute registry, model load
# and save, the traces switch of the sessions, sessions naming models that share nothing) with clang under ThreadSanitizer, in a build folder of their own, and runs them. Any race
# report fails the run.
# Usage: scripts/tsan.sh [build-dir]   (extra CMake options in TEV_CMAKE_ARGS)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-tsan}"

"$root/scripts/setup.sh" sanitize
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEV_WERROR=ON \
  -DTEV_SANITIZE=thread -DTEV_BUILD_BENCH=OFF ${TEV_CMAKE_ARGS:-}
cmake --build "$build" --target TEVSystemTests TEVModelerTests TEVGNSessionTests

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
for suite in platform/system/TEVSystemTests platform/modeler/TEVModelerTests session/TEVGNSessionTests; do
  echo "== ThreadSanitizer: $suite"
  "$build/tests/$suite" --gtest_brief=1
done
