#!/usr/bin/env bash
# The library's main job in one command: installs the Debian packages that are missing, builds the
# tevgn tool (in ./build-demo, or the folder given first) and runs its demo: a block, a pad and a fillet,
# recomputed after a design change, with the names of the result, the stability report and the pieces
# of the cut edge told apart by their qualified references.
# Usage: scripts/demo.sh [build-dir] [demo options, e.g. --dir FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-demo"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build="$1"
  shift
fi

"$root/scripts/setup.sh" tool
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEV_BUILD_TESTS=OFF -DTEV_BUILD_BENCH=OFF \
    >/dev/null
fi
cmake --build "$build" --target tevgn >/dev/null
exec "$build/tools/tevgn" demo "$@"
