#!/usr/bin/env bash
# The callsign drill in the terminal, in tmux, with a private home: F9 and
# d open it; a run of 10 calls from a station list of one call (L and F in
# its window) is typed back. The speed goes 20, 22, 24 wpm after right
# copies and down to 22 after a wrong one; the run's end gives the score
# and place 1; after Alt+X and a new start the top list still holds the run
# with its score (CALLTOP.DAT in the private data folder).
#
# Usage: drill_tmux_test.sh KESMO
set -u
kesmo=$(realpath "$1")

. "$(dirname "$0")/tmux_lib.sh"

cat >"$work/run.sh" <<'EOF2'
#!/bin/sh
dir=$1; shift
cd "$dir" || exit 1
HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data XDG_STATE_HOME=$dir/state "$@"
echo $? >rc
exec sleep 600
EOF2
chmod +x "$work/run.sh"

name=drill
dir=$work/$name
mkdir -p "$dir"
printf 'DL1ABC\n' >"$dir/calls.txt"

start() {
  rm -f "$dir/rc"
  t new-session -d -s "$name" -x 80 -y 25 "$work/run.sh $dir $kesmo"
  sleep 0.5
  close_first_help "$name" F1Help
  if screen_of "$name" | grep -q "Free keying to screen"; then
    press "$name" f
    close_first_help "$name" F1Help
  fi
  wait_screen "$name" "F1Help" || fail "no legend: $(screen_of "$name")"
  press "$name" F9
  press "$name" d
  wait_screen "$name" "Callsign drill" || fail "F9 d: no callsign drill: $(screen_of "$name")"
}

quit() {
  press "$name" M-x
  for _ in $(seq 600); do
    [ -s "$dir/rc" ] && break
    sleep 0.05
  done
  [ "$(cat "$dir/rc" 2>/dev/null)" = 0 ] || fail "Alt+X: exit code '$(cat "$dir/rc" 2>/dev/null)'"
  t kill-session -t "$name"
}

# answer TEXT WANT: types the answer while the call sounds, Enter, and waits
# for the screen to show WANT.
answer() {
  t send-keys -t "$name" "$1" Enter
  wait_screen "$name" "$2" || fail "after $1: no '$2': $(screen_of "$name")"
}

start
press "$name" l
t send-keys -t "$name" C-u 10 Enter
sleep 0.3
press "$name" f
t send-keys -t "$name" calls.txt Enter
wait_screen "$name" "calls in a run   10" || fail "L: the run's length is not 10: $(screen_of "$name")"
wait_screen "$name" "station list     calls.txt" || fail "F: no station list: $(screen_of "$name")"
press "$name" Enter
wait_screen "$name" "Call 1 of 10     Speed 20 wpm" || fail "the run does not start at 20 wpm: $(screen_of "$name")"
answer dl1abc "Call 2 of 10     Speed 22 wpm"
answer dl1abc "Call 3 of 10     Speed 24 wpm"
answer dl1ab "Call 4 of 10     Speed 22 wpm"
screen_of "$name" | grep -q "DL1ABC  *wrong, you: DL1AB  *at 24 wpm  +96" || fail "the wrong copy is not shown: $(screen_of "$name")"
for n in 5 6 7 8 9 10; do answer DL1ABC "Call $n of 10"; done
answer DL1ABC "Run over"
score=$(screen_of "$name" | sed -n 's/.*Run over: score \([0-9]*\), 9 of 10 right.*/\1/p')
[ -n "$score" ] || fail "no score of 9 right: $(screen_of "$name")"
wait_screen "$name" "Place 1 in the top list." || fail "not place 1: $(screen_of "$name")"
press "$name" Enter
press "$name" Escape
quit
[ -s "$dir/data/kesmo/CALLTOP.DAT" ] || fail "no CALLTOP.DAT in the data folder: $(ls -R "$dir")"

start
wait_screen "$name" "1. $(printf '%6d' "$score") points" ||
  fail "after a restart the top list lacks the run of $score: $(screen_of "$name")"
wait_screen "$name" "calls in a run   10" || fail "after a restart the run's length is not 10"
press "$name" Escape
quit

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
