#!/usr/bin/env bash
# scripts/setup.sh where neither dpkg nor apt-get exists: PATH is a folder of links to just the tools the
# lanes need. With everything present the check passes; with a tool or the headers missing it fails
# with status 1 and names what is missing; TEV_SKIP_SETUP=1 skips it.
# Usage: SetupScriptTest.sh REPOSITORY-ROOT
set -euo pipefail
repo="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash="$(command -v bash)"
cxx="$(command -v "${CXX:-g++}")"
lanes=(test python sanitize fuzz format)

# A PATH of links to the tools the lanes use and the usual shell utilities, leaving out those named.
make_path() {
  local dir tool
  dir="$(mktemp -d "$work/path.XXXX")"
  for tool in cmake ninja pkg-config clang clang++ clang-format pytest-3 ld as "$cxx" \
    bash sh env cat grep sed sort uniq id basename dirname mktemp rm ln; do
    [[ " $* " == *" ${tool##*/} "* ]] && continue
    ln -sf "$(command -v "$tool")" "$dir/${tool##*/}"
  done
  echo "$dir"
}

failures=0
# expect STATUS TEXT-IN-STDERR LABEL -- command...: runs the command; its status must be STATUS and
# its standard error must hold TEXT (when not empty).
expect() {
  local status="$1" text="$2" label="$3" got=0
  shift 4
  "$@" >"$work/out" 2>"$work/err" || got=$?
  if [ "$got" -ne "$status" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$work/err"; }; then
    echo "FAIL: $label: status $got (expected $status${text:+, stderr with \"$text\"})" >&2
    sed 's/^/  | /' "$work/out" "$work/err" >&2
    failures=$((failures + 1))
  fi
}

all="$(make_path)"
no_ninja="$(make_path ninja)"
for path in "$all" "$no_ninja"; do
  if PATH="$path" command -v dpkg dpkg-query apt-get >/dev/null 2>&1; then
    echo "FAIL: the test's PATH $path holds dpkg or apt-get" >&2
    exit 1
  fi
done
# A compiler that finds no header beyond its own: every library header is missing.
mkdir -p "$work/empty-root"
printf '#!%s\nexec %q --sysroot=%q "$@"\n' "$bash" "$cxx" "$work/empty-root" >"$all/bare-c++"
chmod +x "$all/bare-c++"

# setup PATH [VARIABLE=VALUE...] LANE...: setup.sh in a clean environment with that PATH.
setup() {
  local path="$1"
  shift
  local vars=()
  while [[ "${1:-}" == *=* ]]; do
    vars+=("$1")
    shift
  done
  env -i CXX="${cxx##*/}" PATH="$path" "${vars[@]}" "$bash" "$repo/scripts/setup.sh" "$@"
}
expect 0 "" "every lane, everything present" -- setup "$all" "${lanes[@]}"
expect 1 "the command ninja" "ninja missing" -- setup "$no_ninja" build
expect 1 "TEV_SKIP_SETUP=1" "ninja missing, the way out" -- setup "$no_ninja" build
expect 1 "the header <xxhash.h>, as bare-c++ sees it" "headers missing" -- setup "$all" CXX=bare-c++ tool
expect 0 "" "ninja missing, check skipped" -- setup "$no_ninja" TEV_SKIP_SETUP=1 build
expect 2 "unknown lane" "an unknown lane" -- setup "$all" nonsense

# Where apt-get exists (a stand-in that records its calls), it is asked for the missing package and
# the check runs again: passed when the package brought the tool, failed when it did not.
apt_path="$(make_path ninja)"
printf '#!%s\necho "$*" >>%q\n[ "$1" != install ] || [ -z "${BRING:-}" ] || ln -s %q %q\n' "$bash" \
  "$work/apt.log" "$(command -v ninja)" "$apt_path/ninja" >"$apt_path/apt-get"
chmod +x "$apt_path/apt-get"
expect 0 "" "ninja installed through apt-get" -- setup "$apt_path" BRING=1 build
if ! grep -qx 'install -y -qq ninja-build' "$work/apt.log"; then
  echo "FAIL: apt-get was not asked for ninja-build:" >&2
  sed 's/^/  | /' "$work/apt.log" >&2
  failures=$((failures + 1))
fi
rm -f "$apt_path/ninja"
expect 1 "still missing after installing ninja-build" "apt-get brings nothing" -- setup "$apt_path" build

[ "$failures" -eq 0 ] && echo "setup.sh: checks what each lane needs without dpkg or apt-get"
exit "$failures"
