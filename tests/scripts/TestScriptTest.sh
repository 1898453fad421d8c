#!/usr/bin/env bash
# scripts/test.sh on a stand-in project (a copy of the scripts beside a CMake project of one test), so
# that the real script runs with the real CMake and CTest without building the library again:
#  - a build folder configured with the tests off, as the README's install recipe leaves ./build, still
#    builds and runs the tests;
#  - a project whose build holds no test makes the script fail instead of reporting success.
# Usage: TestScriptTest.sh REPOSITORY-ROOT
set -euo pipefail
repo="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/project/scripts"
cp "$repo/scripts/test.sh" "$repo/scripts/setup.sh" "$work/project/scripts/"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(TestScriptStandIn NONE)
option(TEV_BUILD_TESTS "" ON)
option(STAND_IN_WITHOUT_TESTS "" OFF)
if(TEV_BUILD_TESTS AND NOT STAND_IN_WITHOUT_TESTS)
  enable_testing()
  add_test(NAME stand_in_passes COMMAND ${CMAKE_COMMAND} -E true)
endif()
CMAKE

failures=0
fail() {
  echo "FAIL: $1" >&2
  sed 's/^/  | /' "$work/out" >&2
  failures=$((failures + 1))
}
export TEV_SKIP_SETUP=1 TEV_JOBS=1

# Configured as the install recipe does, tests off in the cache.
cmake -S "$work/project" -B "$work/recipe" -G Ninja -DTEV_BUILD_TESTS=OFF >/dev/null
if ! bash "$work/project/scripts/test.sh" "$work/recipe" >"$work/out" 2>&1; then
  fail "test.sh fails in a build folder configured with TEV_BUILD_TESTS=OFF"
elif ! grep -q '0 tests failed out of 1' "$work/out"; then
  fail "test.sh ran no test in a build folder configured with TEV_BUILD_TESTS=OFF"
fi

# A build with no test at all.
if TEV_CMAKE_ARGS=-DSTAND_IN_WITHOUT_TESTS=ON bash "$work/project/scripts/test.sh" "$work/empty" \
  >"$work/out" 2>&1; then
  fail "test.sh succeeds when the build holds no test"
elif ! grep -q 'No tests were found' "$work/out"; then
  fail "test.sh fails without saying that no test was found"
fi

[ "$failures" -eq 0 ] && echo "test.sh: tests built whatever the cache says; no tests found is a failure"
exit "$failures"
