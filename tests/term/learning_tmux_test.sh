#!/usr/bin/env bash
# A Koch lesson chosen in the terminal, in tmux: Alt+L opens the lesson
# dialog, Enter takes lesson 1, the top row names it and the practice text
# is code groups of K and M only; F10's fourth page is the accuracy table;
# Alt+X saves the lesson in LEARNING.CFG and ends with exit code 0.
#
# Usage: learning_tmux_test.sh KESMO
set -u
kesmo=$(realpath "$1")

. "$(dirname "$0")/tmux_lib.sh"

# Kesmo's own folders are kept inside the work folder.
cat >"$work/run.sh" <<'EOF2'
#!/bin/sh
dir=$1; shift
cd "$dir" || exit 1
HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data "$@"
echo $? >rc
exec sleep 600
EOF2
chmod +x "$work/run.sh"

name=koch
screen_of() { t capture-pane -p -t "$name"; }
row() { screen_of | sed -n "$(($1 + 1))p"; }
wait_screen() {
  for _ in $(seq 600); do
    screen_of | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
press() {
  t send-keys -t "$name" "$1"
  sleep 0.3
}
# The first run's help (or the missing-help notice) and the Mode menu.
close_first_help() {
  local screen
  for _ in $(seq 600); do
    screen=$(screen_of)
    echo "$screen" | grep -qE "F1Help|F1_more_help|Press any key to continue|Free keying to screen" && break
    sleep 0.05
  done
  if echo "$screen" | grep -q "F1_more_help"; then
    press Escape
  elif echo "$screen" | grep -q "Press any key to continue"; then
    press Enter
  fi
}

mkdir -p "$work/$name"
t new-session -d -s "$name" -x 80 -y 25 "$work/run.sh $work/$name $kesmo"
sleep 0.5
close_first_help
wait_screen "Free keying to screen" || fail "no Mode menu on the first run"
press Escape
sleep 0.3
close_first_help
wait_screen "F1Help" || fail "no legend"

press M-l
wait_screen "Koch lesson from 1 to 40" || fail "Alt+L: no lesson dialog: $(screen_of)"
press Enter
wait_screen "Koch lesson 1" || fail "the top row does not name the lesson: '$(row 0)'"
row 0 | grep -q "Koch lesson 1 *$" || fail "the lesson is not at the right end of the top row: '$(row 0)'"
# Practice text: thirteen groups of K and M on every row.
for r in 1 12 23; do
  row $r | grep -qE "^( [KM]{5}){13} *$" || fail "row $r is not code groups of K and M: '$(row $r)'"
done

press F10
for _ in 1 2 3; do press Space; done
wait_screen "Nothing judged yet." || fail "F10's fourth page is not the accuracy table: $(screen_of)"
press Escape

press M-x
for _ in $(seq 600); do
  [ -s "$work/$name/rc" ] && break
  sleep 0.05
done
[ "$(cat "$work/$name/rc" 2>/dev/null)" = 0 ] || fail "Alt+X: exit status '$(cat "$work/$name/rc" 2>/dev/null)'"
settings=$(find "$work/$name" -name LEARNING.CFG | head -1)
if [ -z "$settings" ]; then
  fail "no LEARNING.CFG saved"
else
  # The title, the format, then the lesson.
  [ "$(sed -n 3p "$settings" | tr -d '\r')" = 1 ] || fail "LEARNING.CFG does not keep lesson 1: $(cat -A "$settings")"
fi

[ "$failures" = 0 ] || exit 1
echo "PASS"
