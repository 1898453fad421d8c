#!/usr/bin/env bash
# tevgn occt on the example recipes: built twice in processes of their own (the same history and names,
# byte for byte), checked, named again from the history, recomputed after a design change, compared.
set -euo pipefail
tool=$1
examples=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
run() {  # NAME CHANGE... : the recipe with its parameters, then with the design change
  local name=$1
  shift
  "$tool" -q occt "$examples/$name.json" -o "$out/$name.model" --history "$out/$name.history.json"
  "$tool" -q occt "$examples/$name.json" -o "$out/$name.again.model" --history "$out/$name.again.history.json"
  cmp "$out/$name.history.json" "$out/$name.again.history.json"
  # ... and byte-identical names.
  "$tool" dump "$out/$name.model" >"$out/$name.dump"
  "$tool" dump "$out/$name.again.model" >"$out/$name.again.dump"
  cmp "$out/$name.dump" "$out/$name.again.dump"
  "$tool" -q check --strict "$out/$name.model"
  # The history names the same without OCCT: the same names as the model tevgn occt saved.
  "$tool" -q run "$out/$name.history.json" -o "$out/$name.run.model"
  "$tool" -q diff "$out/$name.model" "$out/$name.run.model" --fail-on lost,related,new
  local change=()
  for parameter in "$@"; do change+=(-p "$parameter"); done
  "$tool" -q occt "$examples/$name.json" "${change[@]}" -o "$out/$name.changed.model" --svg "$out/$name.svg"
  if command -v python3 >/dev/null 2>&1; then  # the picture is well-formed XML
    python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$out/$name.svg"
  fi
  "$tool" -q diff "$out/$name.model" "$out/$name.changed.model" --fail-on lost,related
}
run slotted-block depth=30
run fillet-chain height=50 radius=8
run hole-pattern count=5
echo "recipes ok"
