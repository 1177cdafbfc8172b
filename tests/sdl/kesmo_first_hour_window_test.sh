#!/usr/bin/env bash
# Alt+X in the program's window under Xvfb (keys pressed through the X
# server by xte) in a folder Kesmo may not write: the window shows which
# file could not be saved and why until Esc, then Kesmo ends with exit
# status 1 and the terminal it was started from says it too.
#
# Usage: kesmo_first_hour_window_test.sh KESMO
set -u
kesmo=$(realpath "$1")
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/deps.sh test)"; exit 77; }
command -v xte >/dev/null || { echo "xte (xautomation) is not installed"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; wait "${pids[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
# -noreset: a server that resets when its last client (xwininfo, xte) leaves
# turns away a Kesmo connecting meanwhile.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
read -r -t 15 number <"$work/display" || { echo "Xvfb did not start"; exit 77; }
export DISPLAY=":$number"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
x() { xte -x "$DISPLAY" "$@"; }

# start DIR [PREFIX...]: Kesmo in DIR with a home of its own; waits for its
# window, then closes the first start's help and chooses Free keying.
start() {
  local dir=$1
  shift
  (cd "$dir" && exec env HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
    SDL_AUDIODRIVER=dummy KESMO_DISPLAY=window KESMO_COM1=/nonexistent/com1 KESMO_COM2=/nonexistent/com2 \
    "$@" "$kesmo" >"$work/out" 2>&1) &
  pid=$!
  pids+=($pid)
  if command -v xwininfo >/dev/null; then
    for _ in $(seq 300); do
      xwininfo -root -tree 2>/dev/null | grep -q '"Kesmo' && break
      sleep 0.1
    done
  else
    sleep 3
  fi
  sleep 0.5
  x "mousemove 640 512"  # the window is centred; the pointer gives it the keys
  x "key Escape" "usleep 300000" "key Return" "usleep 300000" "key Escape" "usleep 300000"
}

# Alt+X where the settings cannot be written.
mkdir -p "$work/readonly"
prefix=()
if [ "$(id -u)" = 0 ]; then
  # Root writes anywhere: Kesmo runs as nobody, who may read but not write.
  chmod 755 "$work" "$work/readonly"
  prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  chmod 555 "$work/readonly"
fi
start "$work/readonly" "${prefix[@]}"
x "key F7" "usleep 300000" "keydown Alt_L" "key x" "keyup Alt_L" "usleep 1000000"
# The message waits for Esc in the window.
kill -0 "$pid" 2>/dev/null || fail "Kesmo left at once, without a word in the window"
x "key Escape"
wait "$pid"
status=$?
[ "$status" = 1 ] || fail "a failed save ended with status $status, not 1"
grep -q "kesmo: Could not save .*KESMO.CFG: Permission denied" "$work/out" ||
  fail "the terminal was not told which file could not be saved: $(cat "$work/out")"
chmod 755 "$work/readonly" 2>/dev/null

if [ "$failures" != 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all first-hour window checks passed"
