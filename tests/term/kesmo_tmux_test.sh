#!/usr/bin/env bash
# The whole program in a terminal, driven through tmux: the function-key
# legend, a table in its box, the menus (once the program has them), Alt+X
# ending with exit code 0, and the terminal's settings as they were before,
# also after SIGTERM and SIGHUP, which save as Alt+X does (and so does a
# terminal closed under the program); at 80x25 and centred at 100x30.
#
# Usage: kesmo_tmux_test.sh KESMO [menus]   ("menus": the program has its menus)
set -u
kesmo=$(realpath "$1")
menus=${2:-}

. "$(dirname "$0")/tmux_lib.sh"

# Each run has a directory and a home of its own (the configuration is saved there),
# records the terminal settings before and after, and the exit status.
cat >"$work/run.sh" <<'EOF'
#!/bin/sh
dir=$1; shift
cd "$dir" || exit 1
# Its own home too: the settings are kept in the home's config folder.
export HOME="$dir/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME
stty -g >before
# In the background only to learn its pid; a background command would get
# /dev/null as its input, so it is given the terminal explicitly.
exec 3<&0
"$@" <&3 3<&- &
echo $! >pid
wait $!
echo $? >rc
stty -g >after
exec sleep 600
EOF
chmod +x "$work/run.sh"

# One key, then a pause, so that Esc and a following letter stay two keys.
press() {
  t send-keys -t "$1" "$2"
  sleep 0.2
}

# close_first_help NAME: the help start-up or a first chosen mode shows (a
# help window when the help file was found, else the missing-help notice)
# is closed; any other screen is left alone.
close_first_help() {
  local screen
  for _ in $(seq 600); do
    screen=$(screen_of "$1")
    echo "$screen" | grep -qE "F1Help|F1_more_help|Press any key to continue|Free keying to screen" && break
    sleep 0.05
  done
  if echo "$screen" | grep -q "F1_more_help"; then
    press "$1" Escape
  elif echo "$screen" | grep -q "Press any key to continue"; then
    press "$1" Enter
  fi
}

# start NAME COLUMNS ROWS: the program up, its legend on the screen.
start() {
  local name=$1
  mkdir -p "$work/$name"
  t new-session -d -s "$name" -x "$2" -y "$3" "env XDG_CONFIG_HOME=$work/$name/.config $work/run.sh $work/$name ${launcher:-} $kesmo"
  # Start-up first shows the "inithelp" topic or the missing-help notice.
  sleep 0.5
  close_first_help "$name"
  # Without first-time flags the Mode menu then opens by itself; leaving it
  # shows the mode's help, or the notice again.
  if [ "$menus" = menus ]; then
    wait_screen "$name" "Free keying to screen" || fail "$name: no Mode menu on the first run"
    press "$name" Escape
    sleep 0.3
    close_first_help "$name"
  fi
  wait_screen "$name" "F1Help" || fail "$name: no legend"
}

# finished NAME CODE: ended with CODE, the terminal's settings as before,
# the program's screen gone.
finished() {
  local name=$1 code=$2 dir=$work/$1
  for _ in $(seq 600); do
    [ -s "$dir/after" ] && break
    sleep 0.05
  done
  if [ ! -s "$dir/after" ]; then
    fail "$name: the program did not end"
    return
  fi
  [ "$(cat "$dir/rc")" = "$code" ] || fail "$name: exit status $(cat "$dir/rc"), expected $code"
  cmp -s "$dir/before" "$dir/after" ||
    fail "$name: terminal settings differ: $(cat "$dir/before") / $(cat "$dir/after")"
  screen_of "$name" | grep -q "F1Help" && fail "$name: the program's screen is still shown"
}

# session NAME COLUMNS ROWS TOP LEFT: the whole tour at one terminal size.
session() {
  local name=$1 top=$4 left=$5
  local pad
  pad=$(printf '%*s' "$left" '')
  start "$name" "$2" "$3"
  row "$name" $((top + 24)) | grep -q "^$pad F1Help 2Again .*10Table ESCMenu" ||
    fail "$name: legend row: '$(row "$name" $((top + 24)))'"

  press "$name" F10
  wait_screen "$name" "ESC continues or SPACE_BAR for next table" || fail "$name: no table"
  screen_of "$name" | grep -q "╔╡ ESC continues" || fail "$name: the table's box"
  screen_of "$name" | grep -q "║ A    •-      R    •-•" || fail "$name: the table's first row"
  press "$name" Escape
  screen_of "$name" | grep -q "ESC continues" && fail "$name: the table stays after Esc"

  if [ "$menus" = menus ]; then
    press "$name" Escape
    row "$name" "$top" | grep -q "^$pad   Quit       Mode       Screen" ||
      fail "$name: menu bar: '$(row "$name" "$top")'"
    press "$name" q
    wait_screen "$name" "Save changes.    ( Alt X )" || fail "$name: no Quit pull-down"
    screen_of "$name" | grep -q "[│║] Forget changes.  ( Ctrl C ) [│║]" ||
      fail "$name: the pull-down's box"
    # Esc in a pull-down under the bar leaves the menus.
    press "$name" Escape
    screen_of "$name" | grep -q "Save changes." && fail "$name: the pull-down stays after Esc"
    screen_of "$name" | grep -q "Quit       Mode" && fail "$name: the bar stays after Esc"
  fi

  press "$name" M-x
  finished "$name" 0
}

session plain 80 25 0 0
session large 100 30 2 10

# SIGTERM (a desktop logging out) and SIGHUP leave through the saving exit,
# from the main screen and from inside the menus: F7 turns flashing off, and
# the saved configuration holds that (its main line starts with 110, flashing off).
for signal in TERM HUP; do
  for where in screen menus; do
    name=sig$signal-$where
    start "$name" 80 25
    press "$name" F7
    [ "$where" = menus ] && press "$name" Escape && press "$name" c
    kill -"$signal" "$(cat "$work/$name/pid")"
    finished "$name" 0
    config=$(find "$work/$name" -name KESMO.CFG | head -1)
    [ -n "$config" ] && grep -qa "^110 .*KESMO.HLP" "$config" || fail "$name: the changed setting was not saved"
  done
done

# A break at a message never costs the settings: F7, Ctrl-P with no spooler
# on PATH (the printer pop-up), Ctrl-\ (Ctrl-Break) closes it, Alt+X saves
# and ends with 0.
mkdir -p "$work/nothing"
launcher="env PATH=$work/nothing"
name=breaksave
start "$name" 80 25
press "$name" F7
press "$name" C-p
wait_screen "$name" "Please clear the printer problem!" || fail "$name: no printer pop-up"
press "$name" 'C-\'
sleep 0.3
screen_of "$name" | grep -q "printer problem" && fail "$name: the pop-up stayed after Ctrl-Break"
press "$name" M-x
finished "$name" 0
config=$(find "$work/$name" -name KESMO.CFG | head -1)
[ -n "$config" ] && grep -qa "^110 .*KESMO.HLP" "$config" || fail "$name: the changed setting was not saved"
launcher=

# The terminal closed under the program: it still saves.
name=closed
start "$name" 80 25
press "$name" F7
t kill-session -t "$name"
for _ in $(seq 600); do
  kill -0 "$(cat "$work/$name/pid")" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$(cat "$work/$name/pid")" 2>/dev/null && fail "$name: the program did not end"
config=$(find "$work/$name" -name KESMO.CFG | head -1)
[ -n "$config" ] && grep -qa "^110 .*KESMO.HLP" "$config" || fail "$name: the changed setting was not saved"

[ "$menus" = menus ] || echo "NOTE: the program has no menus yet; the menu checks did not run"
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all program checks passed"
