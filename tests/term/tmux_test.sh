#!/usr/bin/env bash
# The terminal back end end to end, in tmux: what the screen shows at 80x25,
# in a larger terminal (centred, border margin) and a smaller one (a message),
# after resizes; the key codes of keys sent with send-keys; and the terminal's
# settings put back after Alt+X, SIGTERM, SIGHUP and a stop.
#
# Usage: tmux_test.sh DEMO   (DEMO: the kesmo_term_demo program)
set -u
demo=$(realpath "$1")

. "$(dirname "$0")/tmux_lib.sh"

# Each run records the terminal settings before and after the program and
# its exit status, then keeps the pane open for a last look.
cat >"$work/run.sh" <<'EOF'
#!/bin/sh
name=$1; shift
stty -g >"$name.before"
KESMO_DEMO_LOG="$name.log" "$@"
echo $? >"$name.rc"
stty -g >"$name.after"
exec sleep 600
EOF
chmod +x "$work/run.sh"

# start NAME COLUMNS ROWS [TERM]
start() {
  local name=$1 columns=$2 rows=$3 term=${4:-tmux-256color}
  t new-session -d -s "$1" -x "$columns" -y "$rows" \
    "env TERM=$term $work/run.sh $work/$name $demo"
  wait_log "$name" ready || fail "$name: the program did not start"
}

# wait_log NAME LINE: until the program's log has that line (30 s at most).
wait_log() {
  for _ in $(seq 600); do
    grep -qx "$2" "$work/$1.log" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

pid_of() { sed -n 's/^pid //p' "$work/$1.log"; }

# finished NAME CODE: the program ended with CODE and left the terminal's
# settings exactly as it found them.
finished() {
  local name=$1 code=$2
  for _ in $(seq 600); do
    [ -s "$work/$name.after" ] && break
    sleep 0.05
  done
  if [ ! -s "$work/$name.after" ]; then
    fail "$name: the program did not end"
    return
  fi
  [ "$(cat "$work/$name.rc")" = "$code" ] || fail "$name: exit status $(cat "$work/$name.rc"), expected $code"
  cmp -s "$work/$name.before" "$work/$name.after" ||
    fail "$name: terminal settings differ: $(cat "$work/$name.before") / $(cat "$work/$name.after")"
  # The alternate screen is left: the program's screen is gone.
  if t capture-pane -p -t "$name" | grep -q "Kesmo terminal check"; then
    fail "$name: the program's screen is still shown"
  fi
}

row_sgr() { t capture-pane -p -e -N -t "$1" | sed -n "$(($2 + 1))p"; }

# press NAME KEY CODE...: send one key (a pause after it, so that Esc and
# Alt sequences stay apart) and expect these codes in the log.
sent=0
press() {
  local name=$1 key=$2
  shift 2
  t send-keys -t "$name" "$key"
  sleep 0.12
  expected+=("$@")
}

expect_same() {
  [ "$1" = "$2" ] || fail "$3: got '$1', expected '$2'"
}

# --- 80x25: the screen, the cursor and the keys ---
start keys 80 25
expect_same "$(row keys 0)" " Kesmo terminal check" "keys: top row"
expect_same "$(row keys 3)" "  ║ ┌────┐ ║        Accents: éüä £ αß ░▒▓█" "keys: box row"
expect_same "$(row keys 24)" " Alt+X leaves" "keys: bottom row"
expect_same "$(t display -p -t keys '#{cursor_x},#{cursor_y}')" "10,22" "keys: cursor"
# The CGA colours themselves on a 256-colour terminal: grey, brown, blue.
row_sgr keys 0 | grep -q '48;5;248m Kesmo' || fail "keys: grey background of the top row"
row_sgr keys 5 | grep -q '48;5;130m 6 ' || fail "keys: brown background"
row_sgr keys 5 | grep -q '48;5;240m 8 ' || fail "keys: dark grey as a bright background (blink off)"

expected=()
press keys F1 187
press keys S-F1 212
press keys C-F2 223
press keys M-F3 234
press keys F5 191
press keys S-F10 221
press keys C-F10 231
press keys F10 196
press keys M-F10 241
press keys Up 200
press keys Down 208
press keys Left 203
press keys Right 205
press keys C-Left 243
press keys C-Right 244
press keys Home 199
press keys End 207
press keys C-Home 247
press keys C-End 245
press keys PPage 201
press keys NPage 209
press keys C-PPage 260
press keys C-NPage 246
press keys IC 210
press keys DC 127
press keys BTab 143
press keys Tab 9
press keys Enter 13
press keys BSpace 8
press keys C-a 1
press keys C-s 19
press keys C-z 26
press keys C-c 3
press keys Escape 27
press keys M-e 146
press keys M-h 163
press keys a 97
press keys S 83
# Typed characters from 128 up carry the typed-character bit (0x1000), so
# that ü, Å, Æ and ─ are never the escape-all code, Shift+Tab, Alt+E or F10.
press keys é 4226
press keys ü 4225
press keys Å 4239
press keys Æ 4242
press keys ─ 4292
press keys M-x 173 exit
wait_log keys exit || fail "keys: Alt+X did not end the program"
got=$(sed '1,2d' "$work/keys.log" | tr '\n' ' ')
want="${expected[*]} "
expect_same "$got" "$want" "keys: key codes"
finished keys 0

# --- 100x30: centred, with a margin in the border colour (red) ---
start border 100 30
expect_same "$(row border 2)" "           Kesmo terminal check" "border: top row, centred"
expect_same "$(row border 26)" "           Alt+X leaves" "border: bottom row, centred"
expect_same "$(t display -p -t border '#{cursor_x},#{cursor_y}')" "20,24" "border: cursor"
# Rows carry the colours of the row before: the margin's red runs from the
# first row into the left margin of the screen's top row, and comes back
# after the screen's right edge.
row_sgr border 0 | grep -q '^[^ ]*48;5;124m  *$' || fail "border: margin above the screen is not red"
row_sgr border 2 | grep -q '^          [^ ]*48;5;248m Kesmo' ||
  fail "border: left margin: $(row_sgr border 2 | cat -v | cut -c1-80)"
row_sgr border 3 | grep -q '48;5;124m          $' ||
  fail "border: right margin: $(row_sgr border 3 | cat -v)"
t send-keys -t border M-x
finished border 0

# --- too small, then resized ---
start small 60 20
wait_screen small "Kesmo needs a terminal of at least 80 x 25" || fail "small: no message"
t capture-pane -p -t small | tr -s ' \n' '  ' | grep -q "this one is 60 x 20" || fail "small: the message gives no size"
t capture-pane -p -t small | grep -q "Kesmo terminal check" && fail "small: parts of the screen are shown"
t resize-window -t small -x 80 -y 25
wait_screen small "Kesmo terminal check" || fail "small: no redraw after growing to 80x25"
expect_same "$(row small 0)" " Kesmo terminal check" "small: top row at 80x25"
t capture-pane -p -t small | grep -q "needs a terminal" && fail "small: the message stays after growing"
t resize-window -t small -x 100 -y 30
sleep 0.3
expect_same "$(row small 2)" "           Kesmo terminal check" "small: top row at 100x30"
t resize-window -t small -x 79 -y 30
wait_screen small "needs a terminal" || fail "small: no message after shrinking to 79 columns"
t capture-pane -p -t small | tr -s ' \n' '  ' | grep -q "this one is 79 x 30" || fail "small: wrong size after shrinking"
t resize-window -t small -x 80 -y 25
wait_screen small "Kesmo terminal check" || fail "small: no redraw after the last resize"
t send-keys -t small M-x
finished small 0

# --- signals ---
start sigint 80 25
kill -INT "$(pid_of sigint)"
wait_log sigint break || fail "sigint: SIGINT did not count as a break"
wait_screen sigint "breaks 1" || fail "sigint: the program did not go on after SIGINT"
t send-keys -t sigint M-x
finished sigint 0

# SIGTERM and SIGHUP ask the program to leave every menu and then save and
# leave (Alt+X), which the check program does with 0.
for signal in TERM HUP; do
  name=sig$(echo "$signal" | tr A-Z a-z)
  start "$name" 80 25
  kill -"$signal" "$(pid_of "$name")"
  wait_log "$name" 173 || fail "$name: no Alt+X after SIG$signal"
  grep -qx 129 "$work/$name.log" || fail "$name: the menus were not left first"
  finished "$name" 0
done

start stop 80 25
tty=$(t display -p -t stop '#{pane_tty}')
kill -TSTP "$(pid_of stop)"
sleep 0.3
expect_same "$(stty -g <"$tty")" "$(cat "$work/stop.before")" "stop: terminal settings while stopped"
t capture-pane -p -t stop | grep -q "Kesmo terminal check" && fail "stop: the screen was not given back"
kill -CONT "$(pid_of stop)"
wait_screen stop "Kesmo terminal check" || fail "stop: no redraw after continuing"
t send-keys -t stop F2
wait_log stop 188 || fail "stop: keys after continuing"
t send-keys -t stop M-x
finished stop 0

# --- a shell and console text in between ---
start shell 80 25
t send-keys -t shell F9
wait_log shell "shell 0" || fail "shell: the shell did not run"
expect_same "$(cat "$work/shell.log.shell" 2>/dev/null)" "$(cat "$work/shell.before")" \
  "shell: terminal settings the shell got"
wait_screen shell "Kesmo terminal check" || fail "shell: no redraw after the shell"
t send-keys -t shell F8
wait_log shell 194 || fail "shell: F8"
t send-keys -t shell F1
wait_screen shell "key 187" || fail "shell: no redraw after console text"
t capture-pane -p -t shell | grep -q "console text" && fail "shell: console text left on the screen"
t send-keys -t shell M-x
finished shell 0

# --- an eight-colour terminal ---
start eight 80 25 screen
expect_same "$(row eight 3)" "  ║ ┌────┐ ║        Accents: éüä £ αß ░▒▓█" "eight: box row"
row_sgr eight 0 | grep -q '\[47m' || fail "eight: grey background of the top row"
t send-keys -t eight C-Left
wait_log eight 243 || fail "eight: Ctrl+Left"
t send-keys -t eight M-x
finished eight 0

# --- the Linux console's description: no alternate screen, so the screen
# is cleared at the end ---
start linux 80 25 linux
expect_same "$(row linux 3)" "  ║ ┌────┐ ║        Accents: éüä £ αß ░▒▓█" "linux: box row"
t send-keys -t linux S-F1
wait_log linux 212 || fail "linux: Shift+F1"
t send-keys -t linux M-x
finished linux 0
t capture-pane -p -t linux | grep -q "Accents" && fail "linux: the screen was not cleared"

# --- terminals that cannot show the screen: a clear refusal, nothing changed ---
for term in dumb no-such-terminal; do
  name=refuse-$term
  t new-session -d -s "$name" -x 80 -y 25 "env TERM=$term $work/run.sh $work/$name $demo 2>&1"
  wait_screen "$name" "no terminal to run on" || fail "$name: no refusal"
  finished "$name" 2
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all terminal checks passed"
