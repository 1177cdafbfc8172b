#!/usr/bin/env bash
# Alt+X in the program's window under Xvfb (keys pressed through the X
# server by xte) in a folder Kesmo may not write: the window shows which
# file could not be saved and why until Esc, then Kesmo ends with exit
# status 1 and the terminal it was started from says it too.
#
# Usage: kesmo_first_hour_window_test.sh KESMO
set -u
kesmo=$(realpath "$1")
. "$(dirname "$0")/xvfb_lib.sh"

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
start_kesmo "$work/readonly" "$work/readonly" "$work/out" "${prefix[@]}"
pass_first_start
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
