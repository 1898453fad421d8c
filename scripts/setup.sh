#!/usr/bin/env bash
# Installs the Debian packages that a command of the project needs, only those that are missing.
# Usage: scripts/setup.sh [LANE...]   lanes: build (the library), tool (what the tevgn command needs on top
# of build), test (build + tool + unit tests and benchmarks, the default; the benchmarks also measure
# OpenSSL's MD5), sanitize and fuzz (clang with its sanitizer runtimes, and the tool's libraries), format
# (clang-format).
# As root it uses apt-get directly, otherwise sudo when there is one; without either it lists what is
# missing and exits with status 1.
set -euo pipefail

lanes=("$@")
[ ${#lanes[@]} -gt 0 ] || lanes=(test)

packages=()
for lane in "${lanes[@]}"; do
  case "$lane" in
    build) packages+=(cmake ninja-build g++ pkg-config nettle-dev libxxhash-dev zlib1g-dev) ;;
    tool) packages+=(cmake ninja-build g++ pkg-config nettle-dev libxxhash-dev zlib1g-dev libcli11-dev
                     nlohmann-json3-dev) ;;
    test) packages+=(cmake ninja-build g++ pkg-config nettle-dev libxxhash-dev zlib1g-dev libgtest-dev
                     libgmock-dev libbenchmark-dev libssl-dev libcli11-dev nlohmann-json3-dev) ;;
    sanitize | fuzz) packages+=(cmake ninja-build clang libclang-rt-14-dev pkg-config nettle-dev libxxhash-dev
                                zlib1g-dev libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev) ;;
    format) packages+=(clang-format) ;;
    *) echo "setup.sh: unknown lane '$lane' (build, tool, test, sanitize, fuzz, format)" >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  run=()
elif command -v sudo >/dev/null 2>&1; then
  run=(sudo)
else
  echo "setup.sh: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup.sh: install them as root, then run the command again:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
"${run[@]}" apt-get update -qq
"${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
