# Shared by the benchmark scripts (sourced): where the programs are, rows of
# the table, the X display and terminal the program runs in, CPU use.
#
# A script prints its rows on standard output, one a line, four fields
# separated by tabs: what, measured, target, met|missed. Anything else it
# has to say goes to standard error, which bench/run shows under the table.

BENCH_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BENCH_BUILD="$(cd "$BENCH_ROOT" && realpath -m "${KESMO_BENCH_BUILD:-build}")"
KESMO="$BENCH_BUILD/src/kesmo"
KESMO_SIM="$BENCH_BUILD/src/kesmo-sim"
BENCH_BIN="$BENCH_BUILD/bench"

row() { printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4"; }
# what, why, target
unmeasured() { row "$1" "not measured: $2" "$3" missed; }

# met when VALUE <= LIMIT (decimal numbers)
verdict_at_most() { awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "met" : "missed" }'; }

say() { printf '%s\n' "$*" >&2; }

# Everything started here is stopped on the way out.
BENCH_CLEANUP=()
bench_cleanup() {
  local i
  for ((i = ${#BENCH_CLEANUP[@]} - 1; i >= 0; i--)); do eval "${BENCH_CLEANUP[i]}" >/dev/null 2>&1; done
  BENCH_CLEANUP=()
}
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

BENCH_TMP="$(mktemp -d "${TMPDIR:-/tmp}/kesmo-bench.XXXXXX")"
BENCH_CLEANUP+=("rm -rf '$BENCH_TMP'")

# The CPU time of each thread of a process so far, and how often it was
# put on a core: "tid name nanoseconds times".
cpu_sample() {
  local task run wait times name
  for task in /proc/"$1"/task/*; do
    read -r run wait times <"$task/schedstat" 2>/dev/null || continue
    read -r name <"$task/comm" 2>/dev/null || name=?
    echo "${task##*/} ${name// /_} $run $times"
  done
}

# CPU use of PID over SECONDS of wall time, in percent of one core; sets
# CPU_THREADS to where it went, by thread name, with each one's wake-ups
# ("name N.NN% (W/s), ..."): on a machine where a wake-up costs much, as
# in a virtual machine, those are the figure that carries over.
cpu_percent() {
  local pid=$1 seconds=$2 before after w0 w1
  before=$(cpu_sample "$pid")
  w0=$(date +%s%N)
  sleep "$seconds"
  after=$(cpu_sample "$pid")
  w1=$(date +%s%N)
  kill -0 "$pid" 2>/dev/null || return 1
  local wall=$((w1 - w0))
  # Threads that came or went in between count with what they used in it.
  CPU_THREADS=$(awk -v wall="$wall" '
    NR == FNR { start[$1] = $3; runs[$1] = $4; next }
    { name = $2; sub(/-[0-9]+$/, "", name); used[name] += $3 - start[$1]; woke[name] += $4 - runs[$1] }
    END { for (n in used) if (used[n] * 1000 >= wall)
            printf "%s %.2f%% (%.0f/s)\n", n, 100 * used[n] / wall, woke[n] * 1e9 / wall }
  ' <(echo "$before") <(echo "$after") | sort -k2 -rn | paste -sd ',' | sed 's/,/, /g')
  awk -v wall="$wall" 'NR == FNR { start[$1] = $3; next } { total += $3 - start[$1] }
    END { printf "%.2f", 100 * total / wall }' <(echo "$before") <(echo "$after")
}

# Starts a private PulseAudio server as a desktop has it (a sink that is
# suspended after 5 s unused; here a null sink); sets BENCH_PULSE_ENV to the
# NAME=VALUE words that reach it.
start_pulse() {
  command -v pulseaudio >/dev/null || { say "pulseaudio is not installed"; return 1; }
  local dir="$BENCH_TMP/pulse" i
  mkdir -p "$dir/run" "$dir/home"
  chmod 700 "$dir/run"
  BENCH_PULSE_ENV=("XDG_RUNTIME_DIR=$dir/run" "HOME=$dir/home" "PULSE_SERVER=unix:$dir/run/pulse/native")
  env "${BENCH_PULSE_ENV[@]}" pulseaudio --daemonize=no --exit-idle-time=-1 -n --disallow-exit \
    -L "module-null-sink sink_name=k" -L module-native-protocol-unix -L module-suspend-on-idle \
    >"$dir/log" 2>&1 &
  local pid=$!
  BENCH_CLEANUP+=("kill $pid; wait $pid")
  for ((i = 0; i < 100; i++)); do
    env "${BENCH_PULSE_ENV[@]}" pactl info >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  say "the PulseAudio server did not start (see $dir/log)"
  return 1
}

# Starts a virtual X server; sets BENCH_DISPLAY (":N").
start_xvfb() {
  local fifo="$BENCH_TMP/xvfb-display" n=""
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  local pid=$!
  BENCH_CLEANUP+=("kill $pid; wait $pid")
  read -r -t 10 n <"$fifo" || true
  rm -f "$fifo"
  [ -n "$n" ] || { say "Xvfb did not start"; return 1; }
  BENCH_DISPLAY=":$n"
}

# A private tmux server for the terminal runs.
BENCH_TMUX=(tmux -L "kesmo-bench-$$" -f /dev/null)

# Runs COMMAND... in an 80x25 tmux pane with DIR as working directory; sets
# TMUX_SESSION, and TMUX_PID to the command's process id (it is exec'd in
# place of the pane's shell).
start_in_tmux() {
  local dir=$1 quoted
  shift
  TMUX_SESSION="kesmo$RANDOM"
  printf -v quoted '%q ' "$@"
  "${BENCH_TMUX[@]}" new-session -d -s "$TMUX_SESSION" -x 80 -y 25 -c "$dir" "exec $quoted" || return 1
  BENCH_CLEANUP+=("${BENCH_TMUX[*]} kill-server")
  TMUX_PID=$("${BENCH_TMUX[@]}" display-message -p -t "$TMUX_SESSION" '#{pane_pid}')
}

# The text the pane of TMUX_SESSION shows now.
tmux_screen() { "${BENCH_TMUX[@]}" capture-pane -p -t "$TMUX_SESSION"; }

# Waits up to SECONDS for the pane to show TEXT.
wait_for_text() {
  local text=$1 seconds=$2 i
  for ((i = 0; i < seconds * 10; i++)); do
    tmux_screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  return 1
}

# A working directory holding the configuration SCENARIO (bench/config/
# SCENARIO.sim, run by kesmo-sim, which saves it as KESMO.CFG); prints it.
config_dir() {
  local scenario=$1 dir="$BENCH_TMP/$1"
  mkdir -p "$dir"
  if ! (cd "$dir" && "$KESMO_SIM" "$BENCH_ROOT/bench/config/$scenario.sim" >sim.out 2>&1) ||
    [ ! -s "$dir/KESMO.CFG" ]; then
    say "bench: kesmo-sim did not save the configuration '$scenario' (see $dir/sim.out)"
    return 1
  fi
  echo "$dir"
}
