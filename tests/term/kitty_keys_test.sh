#!/usr/bin/env bash
# The whole program in kitty (a terminal that speaks the kitty keyboard
# protocol) under Xvfb, driven through the X server by xte: Free keying on
# Right Shift held and let go reads PARIS, a paddle on the bracket keys
# (a VBand adapter) keys K, typing, F1 and Alt combinations work as before;
# the terminal is given back with key reporting and focus reports off on
# both of its screens after Alt+X, Ctrl+C and SIGTERM.
# The screen is read through kitty's remote control.
#
# Usage: kitty_keys_test.sh KESMO
set -u
kesmo=$(realpath "$1")
flags=$(realpath "$(dirname "$0")/kitty/key_flags.py")
command -v kitty >/dev/null || { echo "SKIP: kitty is not installed (scripts/deps.sh test)"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
. "$(dirname "$0")/../sdl/xvfb_lib.sh"

# Kesmo in the terminal with a home of its own; then its exit status and
# the terminal's key flags, where the test reads them.
cat >"$work/run.sh" <<'EOF2'
#!/bin/sh
dir=$1 kesmo=$2 flags=$3
cd "$dir" || exit 1
HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data KESMO_COM1=/nonexistent/com1 \
  KESMO_COM2=/nonexistent/com2 sh -c 'echo $$ >pid; exec "$0" --terminal' "$kesmo"
echo "kesmo ended $?"
"$flags"
exec sleep 600
EOF2
chmod +x "$work/run.sh"

# start NAME: kitty running Kesmo in $work/NAME; its pid in kitty_pid.
start() {
  mkdir -p "$work/$1"
  LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o allow_remote_control=yes -o remember_window_size=no \
    -o initial_window_width=1200 -o initial_window_height=900 --listen-on "unix:$work/$1.sock" \
    "$work/run.sh" "$work/$1" "$kesmo" "$flags" >"$work/$1.log" 2>&1 &
  kitty_pid=$!
  pids+=($kitty_pid)
  wait_text "$1" "Welcome to Kesmo" || { fail "$1: no Welcome help: $(text_of "$1")"; cat "$work/$1.log"; return 1; }
  x "mousemove 600 450" "usleep 200000"
}
text_of() { kitty @ --to "unix:$work/$1.sock" get-text 2>/dev/null; }
# wait_text NAME TEXT: until the screen shows it (30 s at most).
wait_text() {
  for _ in $(seq 300); do
    text_of "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  return 1
}
stop() { kill "$kitty_pid" 2>/dev/null; wait "$kitty_pid" 2>/dev/null; }
# The way out left the terminal as it was: both screens report no keys.
check_restored() {
  wait_text "$1" "key flags:" || { fail "$1: the program did not end: $(text_of "$1")"; return; }
  text_of "$1" | grep -q "kesmo ended $2" || fail "$1: not the exit status $2: $(text_of "$1" | grep ended)"
  text_of "$1" | grep -q "key flags: main 0 alternate 0 focus reports off" ||
    fail "$1: key reporting left on: $(text_of "$1" | grep 'key flags')"
}

# key_morse PATTERN: keys it on Right Shift at 15 wpm (a dit 80 ms).
key_morse() {
  local cmds=() c i
  for ((i = 0; i < ${#1}; i++)); do
    c=${1:i:1}
    if [ "$c" = " " ]; then cmds+=("usleep 160000"); continue; fi
    cmds+=("keydown Shift_R")
    if [ "$c" = . ]; then cmds+=("usleep 80000"); else cmds+=("usleep 240000"); fi
    cmds+=("keyup Shift_R" "usleep 80000")
  done
  x "${cmds[@]}"
}

# Free keying: the first start's help, the Mode menu, the mode's help.
start keying || exit 1
x "key Escape" "usleep 500000" "key Return"
wait_text keying "Keying now: Right Shift." || fail "the keying help does not name Right Shift: $(text_of keying)"
x "key Escape" "usleep 500000"
key_morse ".--. .- .-. .. ..."
sleep 1.5
text_of keying | grep -q "PARIS" || fail "PARIS keyed on Right Shift is not on the screen: $(text_of keying | grep -v '^ *$')"
# Typing still types: a letter is written (and sent) as before.
x "key e" "usleep 600000"
text_of keying | grep -qE "PARIS ?e" || fail "a typed e is not written: $(text_of keying | grep -v '^ *$')"
# A function key and an Alt combination as before: F1 opens help, Alt+M the
# Mode menu.
x "key F1"
wait_text keying "F1_more_help" || fail "F1 opened no help: $(text_of keying | grep -v '^ *$')"
x "key Escape" "usleep 500000" "keydown Alt_L" "key m" "keyup Alt_L"
wait_text keying "Send screen and more" || fail "Alt+M opened no Mode menu: $(text_of keying | grep -v '^ *$')"
x "key Escape" "usleep 500000" "keydown Alt_L" "key x" "keyup Alt_L"
check_restored keying 0
stop

# A VBand paddle types [ (dit) and ] (dah): iambic A on the bracket keys,
# K keyed as on any paddle; what the keys type is keying only.
mkdir -p "$work/brackets/config/kesmo"
printf 'version=1\r\nkeyer=a\r\npaddles=b\r\n' >"$work/brackets/config/kesmo/keying.cfg"
start brackets || exit 1
x "key Escape" "usleep 500000" "key Return"
wait_text brackets "Paddles (Iambic A): [ dit, ] dah." || fail "the keying help does not name the bracket paddle: $(text_of brackets)"
x "key Escape" "usleep 500000"
x "keydown bracketright" "usleep 100000" "keydown bracketleft" "usleep 50000" "keyup bracketleft" "usleep 600000" \
  "keyup bracketright" "usleep 1500000"
row=$(text_of brackets | grep -A1 "Kesmo Morse code trainer" | tail -1)
echo "$row" | grep -qE "^ *K *$" || fail "K keyed on the bracket keys is not alone on the screen: '$row'"
x "keydown Alt_L" "key x" "keyup Alt_L"
check_restored brackets 0
stop

# Ctrl+C in the Welcome help leaves at once.
start ctrlc || exit 1
x "keydown Control_L" "key c" "keyup Control_L"
check_restored ctrlc 0
stop

# SIGTERM saves and leaves as Alt+X does.
start sigterm || exit 1
kill -TERM "$(cat "$work/sigterm/pid")"
check_restored sigterm 0
stop

[ "$failures" -eq 0 ] || exit 1
echo "PARIS keyed on Right Shift in kitty; key reporting off after Alt+X, Ctrl+C and SIGTERM"
