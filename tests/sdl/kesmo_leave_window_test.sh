#!/usr/bin/env bash
# The whole program in its window under Xvfb, left from outside: by SIGTERM
# (a desktop logging out) and by a broken X connection (the window killed
# with xkill). Both leave through the saving exit, as Alt+X does: exit code
# 0 and the setting changed before (F7, flashing off) saved.
#
# Usage: kesmo_leave_window_test.sh KESMO
set -u
kesmo=$(realpath "$1")
. "$(dirname "$0")/xvfb_lib.sh"
command -v xwininfo >/dev/null || { echo "xwininfo (x11-utils) is not installed"; exit 77; }
command -v xkill >/dev/null || { echo "xkill (x11-utils) is not installed"; exit 77; }


# run NAME: the program started in a folder of its own, through its first
# start's help and Mode menu, with F7 pressed; its pid in $pid.
run() {
  local dir=$work/$1
  mkdir -p "$dir/home"
  cd "$dir" || exit 1
  start_kesmo "$dir" "$dir/home" "$dir/out" || return 1
  pass_first_start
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
