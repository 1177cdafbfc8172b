#!/usr/bin/env bash
# Rows: CPU use of the whole program over 20 s of a steady state, user and
# system time of all its threads over wall time: waiting in the main loop
# (terminal in tmux, window under Xvfb), sending code groups at 50 wpm, and
# with the serial port's carrier detect as the keying line. Then Kesmo beside
# cwcp (Debian's unixcw tutor, with its null sound), both in tmux, idle and
# sending at 12 wpm, measured in the same run.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

seconds=20
settle=3  # start-up and the first screen are not counted
# The sound goes where a desktop's goes: a PulseAudio server (a private
# one, with a null sink), through libpulse. A second's recording of the
# sink's monitor after a sending row shows that something was sent.

# what, target (percent; none: no row, the figure only in MEASURED),
# scenario, terminal|window
measure() {
  local what=$1 limit=$2 scenario=$3 backend=$4 dir pid percent
  MEASURED=""
  # A row only where there is a target of its own.
  miss() { [ -z "$limit" ] || unmeasured "$what" "$1" "at most $limit%"; }
  if ! dir=$(config_dir "$scenario"); then
    miss "the settings '$scenario' could not be made with kesmo-sim"
    return
  fi
  local sound="$dir/sound-$backend.raw"
  local -a where=(SDL_AUDIODRIVER=pulseaudio "${BENCH_PULSE_ENV[@]}")
  if [ "$backend" = terminal ]; then
    start_in_tmux "$dir" env KESMO_DISPLAY=terminal "${where[@]}" "$KESMO" || {
      miss "tmux did not start"
      return
    }
    pid=$TMUX_PID
  else
    (cd "$dir" && exec env DISPLAY="$BENCH_DISPLAY" KESMO_DISPLAY=window "${where[@]}" "$KESMO" \
      >"$dir/out" 2>&1) &
    pid=$!
    BENCH_CLEANUP+=("kill $pid; wait $pid")
  fi
  sleep "$settle"
  local ok=1
  CPU_THREADS=""
  cpu_percent "$pid" "$seconds" >"$dir/cpu" || ok=0
  percent=$(cat "$dir/cpu")
  local sending=""
  if [ "${scenario#sending}" != "$scenario" ]; then
    sending=yes
    timeout 1 env "${BENCH_PULSE_ENV[@]}" parec -d k.monitor --raw --format=s16le --channels=1 >"$sound" 2>/dev/null
  fi
  kill "$pid" 2>/dev/null
  [ "$backend" = window ] && wait "$pid" 2>/dev/null
  if [ $ok = 0 ]; then
    miss "the program ended during the measurement"
    return
  fi
  # Silence is stored as zero bytes: a tone leaves others.
  if [ -n "$sending" ] && [ "$(tr -d '\000' <"$sound" 2>/dev/null | head -c 1 | wc -c)" = 0 ]; then
    miss "no tone was recorded: nothing was sent"
    return
  fi
  say "$what: ${CPU_THREADS:-no thread above 0.1%}"
  MEASURED=$percent
  [ -n "$limit" ] || return 0
  row "$what" "$percent% of one core" "at most $limit%" "$(verdict_at_most "$percent" "$limit")"
}

# cwcp in tmux, idle in its menu or sending letter groups (F9); prints its
# CPU use in percent of one core.
measure_cwcp() {
  local sending=$1 dir="$BENCH_TMP/cwcp"
  mkdir -p "$dir"
  start_in_tmux "$dir" cwcp -s n -w 12 || return 1
  local pid=$TMUX_PID
  wait_for_text "Start(F9)" 10 || return 1
  if [ "$sending" = yes ]; then
    "${BENCH_TMUX[@]}" send-keys -t "$TMUX_SESSION" F9
    wait_for_text "Sending(" 10 || return 1
  fi
  sleep "$settle"
  CPU_THREADS=""
  local percent
  percent=$(cpu_percent "$pid" "$seconds") || return 1
  say "cwcp, $([ "$sending" = yes ] && echo "sending at 12 wpm" || echo idle): ${CPU_THREADS:-no thread above 0.1%}"
  "${BENCH_TMUX[@]}" kill-session -t "$TMUX_SESSION" 2>/dev/null
  echo "$percent"
}

# Kesmo (already measured: $1) and cwcp side by side.
beside_cwcp() {
  local what=$1 kesmo=$2 sending=$3 cwcp
  if ! command -v cwcp >/dev/null; then
    unmeasured "$what" "cwcp is not installed (Debian package cwcp)" "both figures, side by side"
  elif [ -z "$kesmo" ]; then
    unmeasured "$what" "Kesmo's figure could not be measured" "both figures, side by side"
  elif ! cwcp=$(measure_cwcp "$sending"); then
    unmeasured "$what" "cwcp did not run in tmux" "both figures, side by side"
  else
    row "$what" "kesmo $kesmo%, cwcp $cwcp% of one core" "both figures, side by side" met
  fi
}

rows=(
  "CPU, idle, terminal (tmux): main loop, 20 s|0.5|idle|terminal"
  "CPU, idle, window (Xvfb, cursor blinking): main loop, 20 s|1|idle|window"
  "CPU, sending, terminal: code groups at 50 wpm, 20 s|1|sending|terminal"
  "CPU, sending, window: code groups at 50 wpm, 20 s|2|sending|window"
  "CPU, serial keying, terminal: COM1 carrier detect idle, 20 s|0.5|serial|terminal"
)
why=""
[ -x "$KESMO" ] || why="the program $KESMO is not built yet"
[ -x "$KESMO_SIM" ] || why="kesmo-sim is not built yet"
if [ -z "$why" ] && ! start_xvfb; then why="Xvfb did not start"; fi
if [ -z "$why" ] && ! start_pulse; then why="no PulseAudio server"; fi
idle_kesmo=""
MEASURED=""
for r in "${rows[@]}"; do
  IFS='|' read -r what limit scenario backend <<<"$r"
  if [ -n "$why" ]; then
    unmeasured "$what" "$why" "at most $limit%"
  elif [ "$scenario" = serial ] && ! "$BENCH_BIN/bench_serial_probe" /dev/ttyS0 2>/dev/null; then
    unmeasured "$what" "no serial port answers TIOCMGET at /dev/ttyS0" "at most $limit%"
  else
    measure "$what" "$limit" "$scenario" "$backend"
  fi
  [ "$scenario" = idle ] && [ "$backend" = terminal ] && idle_kesmo=$MEASURED
done
idle_kesmo=${idle_kesmo:-}
MEASURED=""
[ -z "$why" ] && measure "sending 12 wpm" "" sending12 terminal
beside_cwcp "CPU beside cwcp, idle, tmux, 20 s" "$idle_kesmo" no
beside_cwcp "CPU beside cwcp, sending letter groups at 12 wpm, tmux, 20 s" "$MEASURED" yes
