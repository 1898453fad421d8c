#!/usr/bin/env bash
# Prints the answer benchmark's table (bench/answers, bench/README.md): every reference of each pair of
# bodies of each scenario, before (name equality alone) and after, by the library's resolver and by its
# stability report (what `tevgn diff` prints), as a Markdown table to paste in a note.
# Builds what it needs in the build folder (configured like scripts/test.sh when it is not yet).
# Usage: scripts/answers.sh [--explain] [--pin] [build-dir]
#   --explain  also every answer of the resolver or the report that is not right, with its why
#   --pin      rewrite bench/answers/pinned.txt with the counts of the resolver and the report as they are now
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
explain=()
pin=0
build="$root/build"
for arg in "$@"; do
  case "$arg" in
    --explain) explain=(--explain) ;;
    --pin) pin=1 ;;
    -*) echo "usage: scripts/answers.sh [--explain] [--pin] [build-dir]" >&2; exit 2 ;;
    *) build="$arg" ;;
  esac
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEV_WERROR=ON -DTEV_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" --target TEVGNAnswers >/dev/null
pinned=(--pinned "$root/bench/answers/pinned.txt")
if [ "$pin" = 1 ]; then pinned=(--write-pinned "$root/bench/answers/pinned.txt"); fi
"$build/bench/answers/TEVGNAnswers" "${pinned[@]}" "${explain[@]}" --work "$build/bench/answers/models" \
  "$root/bench/answers"
