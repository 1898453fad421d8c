#!/usr/bin/env bash
# Checks the layers of a configured build (default ./build): each subsystem links alone, as a shared
# object with --no-undefined, against the platform and the lower layers it declares, so that a call that
# runs upward fails; a source of each subsystem that includes a header of a layer above it (exported or
# internal) fails to compile, while one that includes its own and its lower layers' exported headers
# compiles; and no subsystem archive carries a static initialiser (start-up lives in module/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

mapfile -t checks < <(cmake --build "$build" --target help | sed -n 's/^\([A-Za-z]*LayerCheck\):.*/\1/p')
if [ ${#checks[@]} -eq 0 ]; then
  echo "check-layers: no layer-check targets in $build (configure without TEV_SANITIZE)" >&2
  exit 1
fi
echo "Linking each subsystem alone: ${checks[*]}"
cmake --build "$build" --target "${checks[@]}"

status=0
mapfile -t probes < <(cmake --build "$build" --target help | sed -n 's/^\([A-Za-z]*IncludeProbe_[A-Za-z0-9_]*\):.*/\1/p')
if [ ${#probes[@]} -eq 0 ]; then
  echo "check-layers: no include probes in $build" >&2
  exit 1
fi
upward=0
for probe in "${probes[@]}"; do
  if [[ "$probe" == *IncludeProbe_own ]]; then
    if ! cmake --build "$build" --target "$probe" >/dev/null 2>&1; then
      echo "check-layers: $probe does not compile: a subsystem cannot include its own or a lower layer's headers" >&2
      cmake --build "$build" --target "$probe" 2>&1 | grep -m 5 error >&2 || true
      status=1
    fi
  elif cmake --build "$build" --target "$probe" >/dev/null 2>&1; then
    echo "check-layers: $probe compiles: a subsystem sees a header of a layer above it" >&2
    status=1
  else
    upward=$((upward + 1))
  fi
done
echo "Upward includes refused: $upward; own and lower layers' headers seen by every subsystem"

for archive in $(find "$build" -path "$build/tests" -prune -o -name 'libTEVGN*.a' -print); do
  if nm -A "$archive" 2>/dev/null | grep -E '_GLOBAL__sub_I_|_GLOBAL__I_' ; then
    echo "check-layers: $archive has static initialisers; start-up belongs in module/" >&2
    status=1
  fi
done
exit $status
