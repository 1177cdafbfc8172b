#!/usr/bin/env bash
# Rows: CPU use of the whole program over 20 s of a steady state, user and
# system time of all its threads over wall time: waiting in the main loop
# (terminal in tmux, window under Xvfb), sending code groups at 50 wpm, and
# with the serial port's carrier detect as the keying line.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

seconds=20
settle=3  # start-up and the first screen are not counted
# The sound goes to a device that takes samples all the time, as a
# desktop's does: SDL's dummy driver, and while sending its disk driver
# (paced a little slower than real time), whose recording shows that
# something was sent.
export SDL_DISKAUDIODELAY=6

# what, target (percent), scenario, terminal|window
measure() {
  local what=$1 limit=$2 scenario=$3 backend=$4 dir pid percent
  if ! dir=$(config_dir "$scenario"); then
    unmeasured "$what" "the settings '$scenario' could not be made with kesmo-sim" "at most $limit%"
    return
  fi
  local sound="$dir/sound-$backend.raw" driver=dummy
  [ "$scenario" = sending ] && driver=disk
  if [ "$backend" = terminal ]; then
    start_in_tmux "$dir" env KESMO_DISPLAY=terminal SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE="$sound" "$KESMO" || {
      unmeasured "$what" "tmux did not start" "at most $limit%"
      return
    }
    pid=$TMUX_PID
  else
    (cd "$dir" && exec env DISPLAY="$BENCH_DISPLAY" KESMO_DISPLAY=window SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE="$sound" "$KESMO" \
      >"$dir/out" 2>&1) &
    pid=$!
    BENCH_CLEANUP+=("kill $pid; wait $pid")
  fi
  sleep "$settle"
  local ok=1
  CPU_THREADS=""
  cpu_percent "$pid" "$seconds" >"$dir/cpu" || ok=0
  percent=$(cat "$dir/cpu")
  kill "$pid" 2>/dev/null
  [ "$backend" = window ] && wait "$pid" 2>/dev/null
  if [ $ok = 0 ]; then
    unmeasured "$what" "the program ended during the measurement" "at most $limit%"
    return
  fi
  # Silence is stored as zero bytes: a tone leaves others.
  if [ "$scenario" = sending ] && [ "$(tr -d '\000' <"$sound" 2>/dev/null | head -c 1 | wc -c)" = 0 ]; then
    unmeasured "$what" "no tone was recorded: nothing was sent" "at most $limit%"
    return
  fi
  say "$what: ${CPU_THREADS:-no thread above 0.1%}"
  row "$what" "$percent% of one core" "at most $limit%" "$(verdict_at_most "$percent" "$limit")"
}

rows=(
  "CPU, idle, terminal (tmux): main loop, 20 s|1|idle|terminal"
  "CPU, idle, window (Xvfb, cursor blinking): main loop, 20 s|2|idle|window"
  "CPU, sending, terminal: code groups at 50 wpm, 20 s|3|sending|terminal"
  "CPU, sending, window: code groups at 50 wpm, 20 s|3|sending|window"
  "CPU, serial keying, terminal: COM1 carrier detect idle, 20 s|3|serial|terminal"
)
why=""
[ -x "$KESMO" ] || why="the program $KESMO is not built yet"
[ -x "$KESMO_SIM" ] || why="kesmo-sim is not built yet"
if [ -z "$why" ] && ! start_xvfb; then why="Xvfb did not start"; fi
for r in "${rows[@]}"; do
  IFS='|' read -r what limit scenario backend <<<"$r"
  if [ -n "$why" ]; then
    unmeasured "$what" "$why" "at most $limit%"
  elif [ "$scenario" = serial ] && ! "$BENCH_BIN/bench_serial_probe" /dev/ttyS0 2>/dev/null; then
    unmeasured "$what" "no serial port answers TIOCMGET at /dev/ttyS0" "at most $limit%"
  else
    measure "$what" "$limit" "$scenario" "$backend"
  fi
done
