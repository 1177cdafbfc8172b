#!/usr/bin/env bash
# Rows: start-up time, terminal and window, and the terminal with a sound
# server running (bench_startup: from starting the program to its first
# screen; ten starts after one unmeasured one).
set -uo pipefail
source "$(dirname "$0")/lib.sh"

target="at most 150 ms"
runs=10
export SDL_AUDIODRIVER=dummy  # a sound device that opens at once, as a desktop's does

measure() {  # what, mode [limit in ms]
  local what=$1 mode=$2 limit=${3:-150} out
  local wanted="at most $limit ms"
  if ! out=$(cd "$dir" && "$BENCH_BIN/bench_startup" "$mode" "$runs" "$KESMO" 2>&1); then
    unmeasured "$what" "$(tail -n 1 <<<"$out")" "$wanted"
    return
  fi
  local median max
  read -r _ median _ max <<<"$(tail -n 1 <<<"$out")"
  row "$what" "median $median ms, max $max ms ($runs starts)" "$wanted" "$(verdict_at_most "$max" "$limit")"
}

what_t="start-up, terminal: exec to first screen"
what_w="start-up, window (Xvfb): exec to first screen"
what_s="start-up, terminal, a PulseAudio server running: exec to first screen"
why=""
[ -x "$BENCH_BIN/bench_startup" ] || why="bench_startup was not built (X11 or libxdamage-dev missing?)"
[ -x "$KESMO" ] || why="the program $KESMO is not built yet"
if [ -n "$why" ]; then
  unmeasured "$what_t" "$why" "$target"
  unmeasured "$what_w" "$why" "$target"
  unmeasured "$what_s" "$why" "at most 30 ms"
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
# As on a desktop: the sound goes to a server (a private PulseAudio with a
# null sink), which must not hold up the first screen.
if start_pulse; then
  (
    unset SDL_AUDIODRIVER
    export "${BENCH_PULSE_ENV[@]}"
    measure "$what_s" terminal 30
  )
else
  unmeasured "$what_s" "no PulseAudio server" "at most 30 ms"
fi
