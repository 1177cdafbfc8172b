#!/usr/bin/env bash
# The whole program in its window under Xvfb, left from outside: by SIGTERM
# (a desktop logging out) and by a broken X connection (the window killed
# with xkill). Both leave through the saving exit, as Alt+X does: exit code
# 0 and the setting changed before (F7, flashing off) saved.
#
# Usage: kesmo_leave_window_test.sh KESMO
set -u
kesmo=$(realpath "$1")
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/deps.sh test)"; exit 77; }
command -v xte >/dev/null || { echo "xte (xautomation) is not installed"; exit 77; }
command -v xwininfo >/dev/null || { echo "xwininfo (x11-utils) is not installed"; exit 77; }
command -v xkill >/dev/null || { echo "xkill (x11-utils) is not installed"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; wait "${pids[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkfifo "$work/display"
# -noreset: a server that resets when its last client (xwininfo, xte) leaves
# turns away a Kesmo connecting meanwhile.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
read -r -t 15 number <"$work/display" || { echo "Xvfb did not start"; exit 77; }
export DISPLAY=":$number"
x() { xte -x "$DISPLAY" "$@"; }

# run NAME: the program started in a folder of its own, through its first
# start's help and Mode menu, with F7 pressed; its pid in $pid.
run() {
  local dir=$work/$1
  mkdir -p "$dir/home"
  cd "$dir" || exit 1
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share" \
    SDL_AUDIODRIVER=dummy KESMO_DISPLAY=window KESMO_COM1=/nonexistent/com1 KESMO_COM2=/nonexistent/com2 \
    "$kesmo" >"$dir/out" 2>&1 &
  pid=$!
  for _ in $(seq 300); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Kesmo' && break
    sleep 0.1
  done
  xwininfo -root -tree | grep -q '"Kesmo' || { fail "$1: no Kesmo window"; cat "$dir/out"; return 1; }
  sleep 0.5
  x "mousemove 640 512"
  x "key Escape" "usleep 300000" "key Return" "usleep 300000" "key Escape" "usleep 300000"
  x "key F7" "usleep 300000"
}

# ended NAME: the program ended with 0 and saved flashing off (the main
# line of KESMO.CFG starts with 110).
ended() {
  local code=none
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$1: the program did not end"
    kill -KILL "$pid"
  fi
  wait "$pid"
  code=$?
  [ "$code" = 0 ] || fail "$1: exit code $code, expected 0"
  config=$(find "$work/$1" -name KESMO.CFG | head -1)
  [ -n "$config" ] && grep -qa "^110 .*KESMO.HLP" "$config" || fail "$1: the changed setting was not saved"
}

run sigterm && kill -TERM "$pid" && ended sigterm

if run xkill; then
  window=$(xwininfo -root -tree | grep '"Kesmo' | awk '{print $1}' | head -1)
  xkill -id "$window" >/dev/null
  ended xkill
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all leave checks passed"
