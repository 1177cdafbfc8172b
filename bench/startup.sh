#!/usr/bin/env bash
# Rows: start-up time, terminal and window (bench_startup: from starting the
# program to its first screen; ten starts after one unmeasured one).
set -uo pipefail
source "$(dirname "$0")/lib.sh"

target="at most 150 ms"
runs=10
export SDL_AUDIODRIVER=dummy  # a sound device that opens at once, as a desktop's does

measure() {  # what, mode
  local what=$1 mode=$2 out
  if ! out=$(cd "$dir" && "$BENCH_BIN/bench_startup" "$mode" "$runs" "$KESMO" 2>&1); then
    unmeasured "$what" "$(tail -n 1 <<<"$out")" "$target"
    return
  fi
  local median max
  read -r _ median _ max <<<"$(tail -n 1 <<<"$out")"
  row "$what" "median $median ms, max $max ms ($runs starts)" "$target" "$(verdict_at_most "$max" 150)"
}

what_t="start-up, terminal: exec to first screen"
what_w="start-up, window (Xvfb): exec to first screen"
why=""
[ -x "$BENCH_BIN/bench_startup" ] || why="bench_startup was not built (X11 or libxdamage-dev missing?)"
[ -x "$KESMO" ] || why="the program $KESMO is not built yet"
if [ -n "$why" ]; then
  unmeasured "$what_t" "$why" "$target"
  unmeasured "$what_w" "$why" "$target"
  exit 0
fi
# Started as a user would start it again: with the settings saved earlier.
dir=$(config_dir idle) || dir="$BENCH_TMP/startup"
mkdir -p "$dir"
measure "$what_t" terminal
if start_xvfb; then
  DISPLAY=$BENCH_DISPLAY measure "$what_w" window
else
  unmeasured "$what_w" "Xvfb did not start" "$target"
fi
