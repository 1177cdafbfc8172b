#!/usr/bin/env bash
# The ways out, in tmux with a private home: Ctrl+C in the Welcome help
# leaves at once (exit 0, nothing saved); with the Configure menu left open
# as the README's first ten minutes describe it (loadable characters typed,
# Esc twice, Alt+G for code groups of them) and flashing turned off (F7),
# Alt+X with the menu bar open saves KESMO.CFG; the same steps with Ctrl+C
# in the open menu leave without saving.
#
# Usage: leave_tmux_test.sh KESMO
set -u
kesmo=$(realpath "$1")

. "$(dirname "$0")/tmux_lib.sh"

cat >"$work/run.sh" <<'EOF2'
#!/bin/sh
dir=$1; shift
cd "$dir" || exit 1
HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data "$@"
echo $? >rc
exec sleep 600
EOF2
chmod +x "$work/run.sh"

start() {
  mkdir -p "$work/$1"
  t new-session -d -s "$1" -x 80 -y 25 "$work/run.sh $work/$1 $kesmo"
}
# The exit status once the program has gone (empty when it has not).
status_after() {
  for _ in $(seq 200); do
    [ -s "$work/$1/rc" ] && break
    sleep 0.05
  done
  cat "$work/$1/rc" 2>/dev/null
}
saved_config() { find "$work/$1/config" -name KESMO.CFG 2>/dev/null | head -1; }
# The Welcome help (or the missing-help notice) is up.
wait_first_help() {
  for _ in $(seq 600); do
    screen_of "$1" | grep -qE "F1_more_help|Press any key to continue" && return 0
    sleep 0.05
  done
  return 1
}
close_help() {
  if screen_of "$1" | grep -q "F1_more_help"; then press "$1" Escape; else press "$1" Enter; fi
}

# Ctrl+C in the Welcome help.
start help
wait_first_help help || fail "help: no Welcome help: $(screen_of help)"
press help C-c
[ "$(status_after help)" = 0 ] || fail "Ctrl+C in the Welcome help did not leave: $(screen_of help)"
[ -z "$(saved_config help)" ] || fail "Ctrl+C saved KESMO.CFG"

# The README's step 3, then a way out with the menu bar open.
step_three() {
  wait_first_help "$1" || fail "$1: no Welcome help"
  close_help "$1"
  wait_screen "$1" "Free keying to screen" || fail "$1: no Mode menu at the first start"
  press "$1" f
  close_keying_notice "$1" || fail "$1: Free keying in tmux does not say that Right Shift cannot key: $(screen_of "$1")"
  sleep 0.5
  close_help "$1"
  wait_screen "$1" "F1Help" || fail "$1: no legend: $(screen_of "$1")"
  press "$1" F7
  wait_screen "$1" "NoFlash" || fail "$1: F7 did not turn flashing off"
  press "$1" M-e
  press "$1" C-u
  t send-keys -t "$1" -l ETAIMN
  press "$1" Enter
  wait_screen "$1" "Edit               ( Alt E )" || fail "$1: the menu the field came from is not open"
  press "$1" Escape
  press "$1" Escape
  press "$1" M-g
  sleep 0.5
  row "$1" 1 | grep -qE "^( [ETAIMN]{5}){13} *$" ||
    fail "$1: Alt+G after Esc twice did not fill code groups of ETAIMN: '$(row "$1" 1)'"
  press "$1" Escape
  press "$1" q
  wait_screen "$1" "Save changes." || fail "$1: no Quit menu: $(screen_of "$1")"
}

start save
step_three save
press save M-x
[ "$(status_after save)" = 0 ] || fail "Alt+X with the Quit menu open did not leave: $(screen_of save)"
config=$(saved_config save)
if [ -z "$config" ]; then
  fail "Alt+X from the menu saved no KESMO.CFG"
else
  # The loadable characters as character codes, ended by 0.
  grep -q "^69 84 65 73 77 78 0 " "$config" || fail "KESMO.CFG does not hold the loadable characters: $(cat -A "$config")"
fi

start forget
step_three forget
press forget C-c
[ "$(status_after forget)" = 0 ] || fail "Ctrl+C with the Quit menu open did not leave: $(screen_of forget)"
[ -z "$(saved_config forget)" ] || fail "Ctrl+C from the menu saved KESMO.CFG"

[ "$failures" = 0 ] || exit 1
echo "PASS"
