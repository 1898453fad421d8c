#!/usr/bin/env bash
# Checks that what a command of the project needs is there, and installs what is missing when it can.
# Usage: scripts/setup.sh [LANE...]   lanes: build (the library), tool (what the tevgn command needs on top
# of build), test (build + tool + unit tests and benchmarks, the default; the benchmarks also measure
# OpenSSL's MD5, and OCCT's naming as the peer of BM_Operations; and the Python module with its tests),
# python (build + tool + the Python module: Debian's python3 development files, pybind11 and pytest),
# sanitize and fuzz (clang with its sanitizer runtimes, and the tool's libraries), format (clang-format),
# occt (test + the OCCT development headers and libraries, for the OCCT bridge).
#
# Each need is checked directly, on any distribution: a command on PATH, a C++20 compiler (CXX, default
# g++; clang++ for sanitize and fuzz), a header that the compiler finds, a pkg-config module, a program
# that links with the sanitizers. When everything is present it does nothing. When something is missing
# and apt-get is there (as root, or through sudo), it installs the Debian packages that provide it and
# checks again; otherwise it lists what is missing and exits with status 1.
# TEV_SKIP_SETUP=1 skips the whole check (for a machine set up by other means).
set -euo pipefail

[ "${TEV_SKIP_SETUP:-0}" = 1 ] && exit 0

lanes=("$@")
[ ${#lanes[@]} -gt 0 ] || lanes=(test)

cxx="${CXX:-g++}"
# The Debian package of a compiler, empty for one of no known package.
compiler_package() {
  case "${1##*/}" in
    g++ | c++ | g++-[0-9]*) echo g++ ;;
    clang++ | clang++-[0-9]*) echo clang ;;
  esac
}

# A need is "kind|what|compiler|Debian package". Kinds: command (on PATH), compiler (compiles C++20),
# header (the compiler finds it), pkg (a pkg-config module), link (a program links with these flags),
# occt (an OCCT header that the compiler finds in OCCT's own include folder).
needs=()
declare -A seen=()
need() {
  local entry="$1|$2|${3:-}|${4:-}"
  if [ -z "${seen[$entry]:-}" ]; then
    seen[$entry]=1
    needs+=("$entry")
  fi
}
# What building the library needs, with compiler $1.
library_needs() {
  need command cmake "" cmake
  need command ninja "" ninja-build
  need compiler "$1" "" "$(compiler_package "$1")"
  need command pkg-config "" pkg-config
  need pkg nettle "" nettle-dev
  need header nettle/md5.h "$1" nettle-dev
  need header xxhash.h "$1" libxxhash-dev
  need header zlib.h "$1" zlib1g-dev
}
tool_needs() {
  need header CLI/CLI.hpp "$1" libcli11-dev
  need header nlohmann/json.hpp "$1" nlohmann-json3-dev
}
test_needs() {
  need header gtest/gtest.h "$1" libgtest-dev
  need header gmock/gmock.h "$1" libgmock-dev
}
# The Python module (python/) and its tests, for Debian's python3.
python_needs() {
  need pkg python3 "" python3-dev
  need pkg pybind11 "" pybind11-dev
  need command pytest-3 "" python3-pytest
}

for lane in "${lanes[@]}"; do
  case "$lane" in
    build) library_needs "$cxx" ;;
    tool) library_needs "$cxx"; tool_needs "$cxx" ;;
    test)
      library_needs "$cxx"; tool_needs "$cxx"; test_needs "$cxx"; python_needs
      need header benchmark/benchmark.h "$cxx" libbenchmark-dev
      need header openssl/md5.h "$cxx" libssl-dev
      # The benchmarks' peer: OCCT's naming and shapes, and the TBB library its CMake package links. OCCT's
      # headers include each other without their folder, so each package is checked by one that
      # includes nothing.
      need header opencascade/Standard_Version.hxx "$cxx" libocct-foundation-dev
      need header opencascade/TopAbs_ShapeEnum.hxx "$cxx" libocct-modeling-data-dev
      need header opencascade/TNaming_Evolution.hxx "$cxx" libocct-ocaf-dev
      need header tbb/tbb.h "$cxx" libtbb-dev
      ;;
    sanitize | fuzz)
      library_needs clang++; tool_needs clang++; test_needs clang++
      need command clang "" clang
      if [ "$lane" = fuzz ]; then
        need link -fsanitize=fuzzer,address,undefined clang++ libclang-rt-14-dev
      else
        need link -fsanitize=address,undefined clang++ libclang-rt-14-dev
      fi
      ;;
    python) library_needs "$cxx"; tool_needs "$cxx"; python_needs ;;
    format) need command clang-format "" clang-format ;;
    occt)
      library_needs "$cxx"; tool_needs "$cxx"; test_needs "$cxx"
      need occt Standard.hxx "$cxx" libocct-foundation-dev
      need occt TopoDS_Shape.hxx "$cxx" libocct-modeling-data-dev
      need occt BRepAlgoAPI_Fuse.hxx "$cxx" libocct-modeling-algorithms-dev
      # Reading a triangulation (the pictures) includes it; Debian ships it with the visualization headers.
      need occt NCollection_AliasedArray.hxx "$cxx" libocct-visualization-dev
      # OCCT's CMake targets link libtbb.so, which only the development package holds.
      need header tbb/tbb.h "$cxx" libtbb-dev
      ;;
    *) echo "setup.sh: unknown lane '$lane' (build, tool, test, python, sanitize, fuzz, format, occt)" >&2; exit 2 ;;
  esac
done

# Where OCCT installs its headers: Debian's packages, and a build from source installed in /usr/local.
occt_include_folders=(/usr/include/opencascade /usr/local/include/opencascade)

# Whether the need is met; a need that cannot be checked (no compiler, no pkg-config) is not.
present() {
  local kind what compiler
  IFS='|' read -r kind what compiler _ <<<"$1"
  case "$kind" in
    command) command -v "$what" >/dev/null 2>&1 ;;
    compiler)
      command -v "$what" >/dev/null 2>&1 &&
        printf 'static_assert(__cplusplus >= 202002L);\n' |
        "$what" -std=c++20 -fsyntax-only -x c++ - >/dev/null 2>&1
      ;;
    header)
      command -v "$compiler" >/dev/null 2>&1 &&
        printf '#include <%s>\n' "$what" | "$compiler" -std=c++20 -E -x c++ - -o /dev/null >/dev/null 2>&1
      ;;
    pkg) command -v pkg-config >/dev/null 2>&1 && pkg-config --exists "$what" ;;
    occt)
      local folder
      for folder in "${occt_include_folders[@]}"; do
        command -v "$compiler" >/dev/null 2>&1 &&
          printf '#include <%s>\n' "$what" |
          "$compiler" -std=c++20 -E -x c++ -I"$folder" - -o /dev/null >/dev/null 2>&1 && return 0
      done
      return 1
      ;;
    link)
      # A fuzz target's entry point; a program of its own with main when libFuzzer does not bring one.
      local program='extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }'
      [[ "$what" == *fuzzer* ]] || program+=$'\nint main() { return 0; }'
      command -v "$compiler" >/dev/null 2>&1 &&
        printf '%s\n' "$program" | "$compiler" "$what" -x c++ - -o /dev/null >/dev/null 2>&1
      ;;
  esac
}
describe() {
  local kind what compiler
  IFS='|' read -r kind what compiler _ <<<"$1"
  case "$kind" in
    command) echo "the command $what" ;;
    compiler) echo "a C++20 compiler $what (set CXX to use another)" ;;
    header) echo "the header <$what>, as $compiler sees it" ;;
    pkg) echo "the pkg-config module $what" ;;
    occt) echo "the OCCT header <$what> in ${occt_include_folders[*]}, as $compiler sees it" ;;
    link) echo "the sanitizer runtimes: $compiler $what does not link" ;;
  esac
}

check() {
  missing=()
  for entry in "${needs[@]}"; do
    present "$entry" || missing+=("$entry")
  done
}
report() {
  echo "setup.sh: missing for ${lanes[*]}:" >&2
  local entry package
  for entry in "${missing[@]}"; do
    package="${entry##*|}"
    echo "  $(describe "$entry")${package:+ (Debian package $package)}" >&2
  done
  echo "setup.sh: $1" >&2
  echo "setup.sh: TEV_SKIP_SETUP=1 skips this check on a machine set up by other means." >&2
}

check
[ ${#missing[@]} -eq 0 ] && exit 0

packages=()
unknown=0
declare -A queued=()
for entry in "${missing[@]}"; do
  package="${entry##*|}"
  if [ -z "$package" ]; then
    unknown=1
  elif [ -z "${queued[$package]:-}" ]; then
    queued[$package]=1
    packages+=("$package")
  fi
done

run=()
if ! command -v apt-get >/dev/null 2>&1; then
  report "install them with this system's package manager, then run the command again."
  exit 1
elif [ "$EUID" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    report "install them as root, then run the command again:
  apt-get update && apt-get install -y ${packages[*]}"
    exit 1
  fi
  run=(sudo)
fi
if [ ${#packages[@]} -gt 0 ]; then
  echo "Installing: ${packages[*]}"
  "${run[@]}" apt-get update -qq
  "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}"
fi
check
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$unknown" -eq 1 ]; then
    report "no Debian package is known for some of them: install them, or set CXX to a compiler that has
them."
  else
    report "still missing after installing ${packages[*]}."
  fi
  exit 1
fi
