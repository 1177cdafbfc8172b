#!/usr/bin/env bash
# Rows: keyer element timing at 20 and 40 wpm (bench_keyer: a squeeze of
# both paddles held for 20 s, keyed by the keyer in iambic B through the
# signal hooks and the SDL speaker on its disk driver, each mark and gap of
# the recording against its ideal length).
set -uo pipefail
source "$(dirname "$0")/lib.sh"

seconds=20
speeds=(20 40)
target="p99 at most 0.1 ms"
what() { echo "keyer element timing, iambic B squeeze at $1 wpm"; }
if [ ! -x "$BENCH_BIN/bench_keyer" ]; then
  for wpm in "${speeds[@]}"; do unmeasured "$(what "$wpm")" "bench_keyer was not built" "$target"; done
  exit 0
fi
pids=()
for wpm in "${speeds[@]}"; do
  "$BENCH_BIN/bench_keyer" "$wpm" "$seconds" "$BENCH_TMP/keyer-$wpm.raw" >"$BENCH_TMP/keyer-$wpm.rows" 2>"$BENCH_TMP/keyer-$wpm.err" &
  pids+=($!)
done
for i in "${!speeds[@]}"; do
  wpm=${speeds[i]}
  if wait "${pids[i]}"; then
    cat "$BENCH_TMP/keyer-$wpm.rows"
    grep -v '^CRITICAL' "$BENCH_TMP/keyer-$wpm.err" >&2
  else
    why=$(grep -v '^CRITICAL' "$BENCH_TMP/keyer-$wpm.err" | tail -n 1)
    unmeasured "$(what "$wpm")" "${why:-bench_keyer failed}" "$target"
  fi
done
