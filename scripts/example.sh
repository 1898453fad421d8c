#!/usr/bin/env bash
# Builds the library (in the folder given, default ./build-example; a folder that is already configured is
# only brought up to date), installs it into a temporary prefix and checks the package as a user outside
# the tree meets it:
#  - every installed header compiles alone with nothing but the prefix on the include path, and includes
#    no header from outside the package but the standard library's;
#  - every document of docs/ is installed;
#  - the README's two examples (examples/consumer: names from strings; examples/session-consumer: bodies
#    named through the session, saved, loaded and checked) build with find_package(TEVGNModel) and with
#    `pkg-config --cflags --libs TEVGNModel`, and run;
#  - the installed tevgn command runs, and the Python module imports, when the build makes them.
# Also checks that the README shows both examples' sources exactly.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-example}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The README's first C++ block after the heading is the example's source.
readme_example() {
  local heading="$1" source="$2"
  awk -v heading="$heading" '$0 == heading {s=1} s&&/^```cpp$/{c=1; next} c&&/^```$/{exit} c{print}' \
    "$root/README.md" >"$work/readme.cpp"
  if ! diff -u "$root/$source" "$work/readme.cpp"; then
    echo "example: README.md's example under \"$heading\" differs from $source" >&2
    exit 1
  fi
}
readme_example "## Using the library from C++" examples/consumer/main.cpp
readme_example "### A body named through the session" examples/session-consumer/main.cpp

"$root/scripts/setup.sh" build tool
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEV_BUILD_TESTS=OFF -DTEV_BUILD_BENCH=OFF \
    >/dev/null
fi
# The package holds the tevgn command too, when the build makes it.
targets=(TEVGNModel)
if grep -q '^TEV_BUILD_TOOLS:BOOL=ON' "$build/CMakeCache.txt"; then targets+=(tevgn); fi
# And the Python module, when the build makes it (Python's development files and pybind11 found).
if cmake --build "$build" --target help | grep -q '^tevgn_python:'; then targets+=(tevgn_python); fi
cmake --build "$build" --target "${targets[@]}" >/dev/null
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
if [ -x "$prefix/bin/tevgn" ]; then
  "$prefix/bin/tevgn" --version
fi
# The installed Python module imports with PYTHONPATH as the README says, and names through the library.
if [[ " ${targets[*]} " == *" tevgn_python "* ]]; then
  PYTHONPATH="$prefix/lib/python3/dist-packages" /usr/bin/python3 -c \
    'import tevgn; assert tevgn.Name(["a", "b"]) == tevgn.Name.from_bytes(tevgn.Name(["a", "b"]).to_bytes())'
  [ -f "$prefix/lib/python3/dist-packages/tevgn.pyi" ] || { echo "example: tevgn.pyi is not installed" >&2; exit 1; }
  echo "== python: import tevgn from $prefix/lib/python3/dist-packages"
fi

cxx="${CXX:-c++}"
include="$prefix/include/TEVGNModel"
status=0

# Each installed header alone: a header that needs another one the package lacks, or that leans on what
# an earlier include brought, does not compile.
mapfile -t headers < <(cd "$include" && ls -- *.h)
printf '%s\n' "${headers[@]}" |
  xargs -P "${TEV_JOBS:-$(nproc)}" -I{} sh -c \
    'printf "#include \"%s\"\n" "$1" | "$2" -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
       -I"$3" -x c++ - -o /dev/null 2>"$4/$1.err" || echo "$1"' sh {} "$cxx" "$include" "$work" \
    >"$work/not-alone"
if [ -s "$work/not-alone" ]; then
  while read -r header; do
    echo "example: the installed $header does not compile alone against the prefix:" >&2
    head -n 5 "$work/$header.err" >&2
  done <"$work/not-alone"
  status=1
fi
# The standard library's headers have neither an extension nor a folder; any other header in angle
# brackets belongs to a package the caller would need as well.
outside='^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]*[./][^>]*>'
if grep -n "$outside" "$include"/*.h >"$work/outside"; then
  echo "example: installed headers include headers from outside the package:" >&2
  sed "s|^$include/||" "$work/outside" >&2
  status=1
fi
[ "$status" -ne 0 ] || echo "example: ${#headers[@]} installed headers compile alone, with the standard library only"

for doc in "$root"/docs/*.md "$root"/docs/*.json; do
  [ -e "$doc" ] || continue
  if ! cmp -s "$doc" "$prefix/share/doc/TEVGNModel/${doc##*/}"; then
    echo "example: docs/${doc##*/} is not installed in share/doc/TEVGNModel" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1

examples=(consumer session-consumer)
for example in "${examples[@]}"; do
  cmake -S "$root/examples/$example" -B "$work/$example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" >/dev/null
  cmake --build "$work/$example" >/dev/null
  echo "== $example (find_package)"
  (cd "$work" && "$work/$example/$example")
done

pc="$(find "$prefix" -name TEVGNModel.pc -path '*/pkgconfig/*')"
if [ -z "$pc" ]; then
  echo "example: the package holds no pkg-config file TEVGNModel.pc" >&2
  exit 1
fi
export PKG_CONFIG_PATH="${pc%/*}"
echo "== pkg-config: TEVGNModel $(pkg-config --modversion TEVGNModel)"
# shellcheck disable=SC2046
for example in "${examples[@]}"; do
  "$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Werror "$root/examples/$example/main.cpp" \
    $(pkg-config --cflags --libs TEVGNModel) -Wl,-rpath,"$(pkg-config --variable=libdir TEVGNModel)" \
    -o "$work/$example-pc"
  (cd "$work" && "$work/$example-pc" >"$work/$example-pc.out") || {
    echo "example: $example built with pkg-config fails" >&2
    cat "$work/$example-pc.out" >&2
    exit 1
  }
done
echo "example: both examples build and run against the installed package, with CMake and with pkg-config"
