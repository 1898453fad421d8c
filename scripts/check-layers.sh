#!/usr/bin/env bash
# Checks the layers of a configured build (default ./build): each subsystem links alone, as a shared
# object with --no-undefined, against the platform and the lower layers it declares, so that a call that
# runs upward fails; and no subsystem archive carries a static initialiser (start-up lives in module/).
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
for archive in $(find "$build" -path "$build/tests" -prune -o -name 'libTEVGN*.a' -print); do
  if nm -A "$archive" 2>/dev/null | grep -E '_GLOBAL__sub_I_|_GLOBAL__I_' ; then
    echo "check-layers: $archive has static initialisers; start-up belongs in module/" >&2
    status=1
  fi
done
exit $status
