#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer), writes
# the seed corpus with the model saver (and hand-made files of the shapes that cost the loader the
# most) and runs each fuzzer on it for a bounded time: the model loader from bytes (FUZZ_SECONDS,
# default 40), through files (FILE_FUZZ_SECONDS, default 20), the name record reader
# (NAME_FUZZ_SECONDS, default 20), the tool's history reader (HISTORY_FUZZ_SECONDS, default 20) and the
# tool's model view over damaged models (VIEW_FUZZ_SECONDS, default 20), qualified references as the
# tool reads them (REFERENCE_FUZZ_SECONDS, default 20), the library's reader of a reference's JSON form
# (REFERENCE_JSON_FUZZ_SECONDS, default 20) and, when OCCT is found, the
# OCCT recipe reader (RECIPE_FUZZ_SECONDS, default 20).
# Usage: scripts/fuzz.sh [build-dir]   (extra CMake options in TEV_CMAKE_ARGS, extra libFuzzer
# options, such as -jobs=N -workers=N, in FUZZ_ARGS)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-fuzz}"

"$root/scripts/setup.sh" fuzz
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEV_WERROR=ON \
  -DTEV_BUILD_FUZZ=ON -DTEV_BUILD_TESTS=OFF -DTEV_BUILD_BENCH=OFF -DTEV_SANITIZE=address,undefined ${TEV_CMAKE_ARGS:-}
cmake --build "$build" --target TEVModelLoadFuzzer TEVModelFileFuzzer TEVWriteModelSeeds TEVNameRecordFuzzer

seeds="$build/fuzz/seeds"
rm -rf "$seeds"  # the seeds are written afresh each time; the corpora grow from run to run
mkdir -p "$seeds" "$build/fuzz/corpus" "$build/fuzz/file-corpus"
"$build/fuzz/TEVWriteModelSeeds" "$seeds"

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
common=(-max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz/")
# shellcheck disable=SC2086
"$build/fuzz/TEVModelLoadFuzzer" -max_total_time="${FUZZ_SECONDS:-40}" "${common[@]}" ${FUZZ_ARGS:-} \
  "$build/fuzz/corpus" "$seeds"
# shellcheck disable=SC2086
"$build/fuzz/TEVModelFileFuzzer" -max_total_time="${FILE_FUZZ_SECONDS:-20}" "${common[@]}" ${FUZZ_ARGS:-} \
  "$build/fuzz/file-corpus" "$seeds"

# Name records: a simple and a composed record, and a composed record of many empty strings.
names="$build/fuzz/name-seeds"
names_corpus="$build/fuzz/name-corpus"
mkdir -p "$names" "$names_corpus"
printf '\001\003\000\000\000abc' >"$names/simple"
printf '\000\002\000\000\000\001\000\000\000a\001\000\000\000b' >"$names/composed"
{
  printf '\000\372\000\000\000'
  for _ in $(seq 250); do printf '\000\000\000\000'; done
} >"$names/empty-strings"
# shellcheck disable=SC2086
"$build/fuzz/TEVNameRecordFuzzer" -max_total_time="${NAME_FUZZ_SECONDS:-20}" -max_len=1024 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz/" ${FUZZ_ARGS:-} "$names_corpus" "$names"

# Histories of the tevgn tool: the example histories and hand-made ones as seeds, the format's tokens
# as a dictionary.
cmake --build "$build" --target TEVHistoryFuzzer
histories="$build/fuzz/history-seeds"
histories_corpus="$build/fuzz/history-corpus"
rm -rf "$histories"
mkdir -p "$histories" "$histories_corpus"
cp "$root"/fuzz/history-seeds/*.json "$root"/examples/histories/*.json "$histories/"
"$build/fuzz/TEVHistoryFuzzer" -max_total_time="${HISTORY_FUZZ_SECONDS:-20}" -max_len=16384 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -dict="$root/fuzz/history.dict" -artifact_prefix="$build/fuzz/" \
  ${FUZZ_ARGS:-} "$histories_corpus" "$histories"

# The tool's model view and inspecting commands (dump, check, diff, as text and JSON) over damaged
# models, from the model seeds.
cmake --build "$build" --target TEVModelViewFuzzer
mkdir -p "$build/fuzz/view-corpus"
# shellcheck disable=SC2086
"$build/fuzz/TEVModelViewFuzzer" -max_total_time="${VIEW_FUZZ_SECONDS:-20}" "${common[@]}" ${FUZZ_ARGS:-} \
  "$build/fuzz/view-corpus" "$seeds"

# Qualified references as `tevgn resolve --ref` reads them, seeded with references of the demo's model
# in each form (record, hex, JSON) that the tool itself writes.
cmake --build "$build" --target TEVReferenceFuzzer tevgn
references="$build/fuzz/reference-seeds"
rm -rf "$references"
mkdir -p "$references" "$build/fuzz/reference-corpus"
"$build/tools/tevgn" -q run "$root/examples/histories/block-pad-fillet.json" -o "$references/demo.model"
for cell in Pad.f3 Pad.e12 Pad.v5; do
  "$build/tools/tevgn" ref "$references/demo.model" "$cell" -o "$references/$cell.record"
  "$build/tools/tevgn" ref "$references/demo.model" "$cell" >"$references/$cell.hex"
  "$build/tools/tevgn" ref "$references/demo.model" "$cell" --json >"$references/$cell.json"
done
rm "$references/demo.model"
# shellcheck disable=SC2086
"$build/fuzz/TEVReferenceFuzzer" -max_total_time="${REFERENCE_FUZZ_SECONDS:-20}" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz/" ${FUZZ_ARGS:-} \
  "$build/fuzz/reference-corpus" "$references"

# The library's reader of a reference's JSON form, seeded with the JSON forms above.
cmake --build "$build" --target TEVReferenceJsonFuzzer
json_references="$build/fuzz/reference-json-seeds"
rm -rf "$json_references"
mkdir -p "$json_references" "$build/fuzz/reference-json-corpus"
cp "$references"/*.json "$json_references/"
# shellcheck disable=SC2086
"$build/fuzz/TEVReferenceJsonFuzzer" -max_total_time="${REFERENCE_JSON_FUZZ_SECONDS:-20}" -max_len=8192 \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz/" ${FUZZ_ARGS:-} \
  "$build/fuzz/reference-json-corpus" "$json_references"

# OCCT recipes, seeded with the examples: built only when CMake found OCCT.
if cmake --build "$build" --target help | grep -q '^TEVRecipeFuzzer:'; then
  cmake --build "$build" --target TEVRecipeFuzzer
  recipes="$build/fuzz/recipe-seeds"
  rm -rf "$recipes"
  mkdir -p "$recipes" "$build/fuzz/recipe-corpus"
  cp "$root"/examples/occt/*.json "$recipes/"
  # shellcheck disable=SC2086
  "$build/fuzz/TEVRecipeFuzzer" -max_total_time="${RECIPE_FUZZ_SECONDS:-20}" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz/" ${FUZZ_ARGS:-} \
    "$build/fuzz/recipe-corpus" "$recipes"
else
  echo "fuzz.sh: TEVRecipeFuzzer is not built (OCCT not found): the recipe reader is not fuzzed"
fi
