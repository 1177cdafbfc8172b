#!/usr/bin/env bash
# The callsign drill in the program's window under Xvfb, keys pressed
# through the X server by xte: F9 and d open it; a run of 10 calls from a
# station list of one call is typed back. The screen, read back through
# Ctrl+P into the print work file, shows the speed at 22 and 24 wpm after
# right copies and back at 22 after a wrong one, then the score and place 1;
# after Alt+X and a new start the top list holds the run with its score.
#
# Usage: kesmo_drill_window_test.sh KESMO
set -u
kesmo=$(realpath "$1")
# The printed screen is code page 437: read as bytes.
export LC_ALL=C
. "$(dirname "$0")/xvfb_lib.sh"

mkdir -p "$work/run" "$work/home"
cd "$work/run" || exit 1
printf 'DL1ABC\n' >calls.txt

# printed TEXT: Ctrl+P prints the screen to KESMO.PRN; true when that
# screen holds the text.
printed() {
  rm -f KESMO.PRN
  x "keydown Control_L" "key p" "keyup Control_L"
  for _ in $(seq 100); do
    [ -s KESMO.PRN ] && grep -qF -- "$1" KESMO.PRN && return 0
    sleep 0.1
  done
  echo "the printed screen:"
  tr -d '\r' <KESMO.PRN 2>/dev/null
  return 1
}
answer() {
  x "str $1" "key Return" "usleep 400000"
}
open_drill() {
  x "key F9" "usleep 300000" "key d" "usleep 500000"
}

start_kesmo "$work/run" "$work/home" "$work/out" || exit 1
pass_first_start
# Utilities, Print, Device: the work file; Shift+Esc closes every menu.
x "key Escape" "usleep 200000" "str updf" "usleep 300000" "keydown Shift_L" "key Escape" "keyup Shift_L" "usleep 300000"
open_drill
x "key l" "usleep 300000" "keydown Control_L" "key u" "keyup Control_L" "str 10" "key Return" "usleep 300000"
x "key f" "usleep 300000" "str calls.txt" "key Return" "usleep 300000"
printed "calls in a run   10" || fail "L: no run of 10"
x "key Return" "usleep 400000"
printed "Call 1 of 10     Speed 20 wpm" || fail "the run does not start at 20 wpm"
answer dl1abc
printed "Call 2 of 10     Speed 22 wpm" || fail "no faster after a right copy"
answer dl1abc
printed "Call 3 of 10     Speed 24 wpm" || fail "no faster after the second right copy"
answer dl1ab
printed "Call 4 of 10     Speed 22 wpm" || fail "no slower after a wrong copy"
for _ in 4 5 6 7 8 9 10; do answer DL1ABC; done
printed "Place 1 in the top list." || fail "the run is not place 1"
score=$(tr -d '\r' <KESMO.PRN | sed -n 's/.*Run over: score \([0-9]*\), 9 of 10 right.*/\1/p')
[ -n "$score" ] || fail "no score of 9 right"
x "key Return" "usleep 300000" "key Escape" "usleep 300000"
x "keydown Alt_L" "key x" "keyup Alt_L"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "Alt+X did not end the program"

start_kesmo "$work/run" "$work/home" "$work/out2" || exit 1
sleep 0.5
open_drill
printed " 1. $(printf '%6d' "${score:-0}") points" || fail "after a restart the top list lacks the run of $score"
x "key Escape" "usleep 300000" "keydown Alt_L" "key x" "keyup Alt_L"

[ "$failures" -eq 0 ] || exit 1
echo "callsign drill run in the window: score $score, place 1 after a restart"
