#!/usr/bin/env bash
# The layer check on a three-layer tree: an include that goes up stops it,
# naming the file and the include, whether in a .cpp or a header; one going
# down or sideways passes; a listed exception passes, and one that no longer
# occurs is reported.
set -euo pipefail
cmake=$1
check=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

layers() {  # the exceptions, as CMake list entries
  cat >"$tree/layers.cmake" <<CMAKE
set(KESMO_LAYERS low middle high)
set(KESMO_LAYER_EXCEPTIONS $*)
CMAKE
}
run() { "$cmake" -DKESMO_SRC="$tree" -DKESMO_STAMP="$tree/stamp" -P "$check" 2>&1; }
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }

mkdir -p "$tree/low" "$tree/middle" "$tree/high"
printf '#include "low/a.h"\n#include <vector>\n#include "gtest/gtest.h"\n#include "beside.h"\n' >"$tree/middle/b.cpp"
printf '#include "middle/b.h"\n#include "low/a.h"\n' >"$tree/high/c.cpp"
: >"$tree/low/a.h"
layers
out=$(run) || fail "includes going down were refused"
[ -e "$tree/stamp" ] || fail "a passing check left no stamp"

cases=(
  'low/a.cpp|#include "middle/b.h"|low/a.cpp (layer low) includes "middle/b.h" (layer middle, above it)'
  'low/a.h|  #  include "high/c.h"|low/a.h (layer low) includes "high/c.h" (layer high, above it)'
  'middle/b.h|#include "high/c.h"  // why|middle/b.h (layer middle) includes "high/c.h" (layer high, above it)'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line message <<<"$c"
  saved=$(cat "$tree/$file" 2>/dev/null || true)
  printf '%s\n' "$line" >>"$tree/$file"
  rm -f "$tree/stamp"
  if out=$(run); then fail "$file: '$line' passed"; fi
  grep -qF "$message" <<<"$out" || fail "$file: no '$message'"
  [ ! -e "$tree/stamp" ] || fail "a failing check left its stamp"
  printf '%s' "$saved" >"$tree/$file"
done

printf '#include "high/c.h"\n' >>"$tree/low/a.h"
layers '"low/a.h high/c.h"'
out=$(run) || fail "a listed exception was refused"
grep -q "no longer occurs" <<<"$out" && fail "a listed exception that occurs was called stale"
: >"$tree/low/a.h"
out=$(run) || fail "a stale exception stopped the check"
grep -qF 'lists "low/a.h high/c.h", which no longer occurs' <<<"$out" || fail "a stale exception went unreported"
echo "layer check: all cases passed"
