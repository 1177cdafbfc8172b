#!/usr/bin/env bash
# Row: decoding. Synthetic keying through Kesmo's decoder and libcw's
# adaptive receiver (bench_decoding); the table of error rates goes under
# the main table.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

what="decoding: code groups at 10, 20, 30 wpm, jitter 0-20%"
target="character error rates of both, side by side"
if [ ! -x "$BENCH_BIN/bench_decoding" ]; then
  unmeasured "$what" "bench_decoding was not built (libcw-dev missing?)" "$target"
  exit 0
fi
if ! table=$("$BENCH_BIN/bench_decoding" 3000); then
  unmeasured "$what" "bench_decoding failed" "$target"
  exit 0
fi
say "$table"
say ""
# Columns: wpm jitter kesmo libcw
range() { awk -v c="$1" 'NR > 2 { v = $c; if (v == "-") { none = 1; next } sub("%", "", v);
  if (min == "" || v + 0 < min) min = v + 0; if (max == "" || v + 0 > max) max = v + 0 }
  END { if (none || min == "") print "-"; else printf "%.2f-%.2f%%", min, max }' <<<"$table"; }
kesmo=$(range 3)
libcw=$(range 4)
if [ "$kesmo" = "-" ] || [ "$libcw" = "-" ]; then
  [ "$kesmo" = "-" ] && kesmo="not there"
  [ "$libcw" = "-" ] && libcw="not there"
  row "$what" "kesmo $kesmo, libcw $libcw (table below)" "$target" missed
else
  row "$what" "kesmo $kesmo, libcw $libcw (table below)" "$target" met
fi
