#!/usr/bin/env bash
# Rows: decoding. Synthetic keying in many styles through Kesmo's decoder and
# libcw's adaptive receiver (bench_decoding); the table of error rates and
# first words goes under the main table.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

what="decoding: every keying style, after the first word"
target="every row at most libcw's rate and at most 0.5%"
first_what="decoding: the first word, standard keying at 5-50 wpm"
first_target="every first word right"
if [ ! -x "$BENCH_BIN/bench_decoding" ]; then
  unmeasured "$what" "bench_decoding was not built (libcw-dev missing?)" "$target"
  unmeasured "$first_what" "bench_decoding was not built (libcw-dev missing?)" "$first_target"
  exit 0
fi
if ! table=$("$BENCH_BIN/bench_decoding" 3000); then
  unmeasured "$what" "bench_decoding failed" "$target"
  unmeasured "$first_what" "bench_decoding failed" "$first_target"
  exit 0
fi
say "$table"
say ""
# Table rows: | keying | kesmo | libcw | first word, kesmo | first word, libcw |
summary=$(awk -F' *\\| *' '/^\| / && $3 ~ /%$/ {
    k = $3; l = $4; sub("%", "", k); sub("%", "", l); rows++
    if (k + 0 > max + 0) max = k
    if (k + 0 > l + 0 || k + 0 > 0.5) { bad++; missed = missed (missed == "" ? "" : "; ") $2 " " $3 " against " $4 }
  } END { printf "%d\t%d\t%s\t%s", rows, bad, max, missed }' <<<"$table")
IFS=$'\t' read -r rows worse highest missed <<<"$summary"
if [ "${rows:-0}" -eq 0 ]; then
  unmeasured "$what" "no rows in the table" "$target"
elif [ "$worse" -gt 0 ]; then
  row "$what" "$((rows - worse)) of $rows rows met, highest ${highest}%; missed: $missed" "$target" missed
else
  row "$what" "all $rows rows met, highest ${highest}% (table below)" "$target" met
fi
read -r right trials <<<"$(awk -F' *\\| *' '/^\| standard/ { split($5, f, "/"); r += f[1]; t += f[2] }
  END { printf "%d %d", r, t }' <<<"$table")"
verdict=met
[ "$right" -ne "$trials" ] && verdict=missed
row "$first_what" "kesmo $right of $trials right (table below)" "$first_target" "$verdict"
