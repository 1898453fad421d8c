#!/usr/bin/env bash
# Builds the library (in the folder given, default ./build-example; a folder that is already configured is
# only brought up to date), installs it into a temporary prefix, then configures, builds and runs the
# README's example (examples/consumer) against that prefix with find_package(TEVGNModel), as a user outside
# the tree would, and runs the installed tevgn command when the build makes it. Also checks that the
# README shows the example's source exactly.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-example}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The README's C++ block under "Using the library from C++" is the consumer's source.
awk '/^## Using the library from C\+\+/{s=1} s&&/^```cpp$/{c=1; next} c&&/^```$/{exit} c{print}' \
  "$root/README.md" >"$work/readme.cpp"
if ! diff -u "$root/examples/consumer/main.cpp" "$work/readme.cpp"; then
  echo "example: README.md's example differs from examples/consumer/main.cpp" >&2
  exit 1
fi

"$root/scripts/setup.sh" build tool
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEV_BUILD_TESTS=OFF -DTEV_BUILD_BENCH=OFF \
    >/dev/null
fi
# The package holds the tevgn command too, when the build makes it.
targets=(TEVGNModel)
if grep -q '^TEV_BUILD_TOOLS:BOOL=ON' "$build/CMakeCache.txt"; then targets+=(tevgn); fi
cmake --build "$build" --target "${targets[@]}" >/dev/null
cmake --install "$build" --prefix "$work/prefix" >/dev/null
if [ -x "$work/prefix/bin/tevgn" ]; then
  "$work/prefix/bin/tevgn" --version
fi
cmake -S "$root/examples/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer"
echo "example: the example builds and runs against the installed package"
