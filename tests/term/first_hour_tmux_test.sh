#!/usr/bin/env bash
# The first hour of a new user, in the terminal through tmux: Copy test
# chosen at the first start gives an exercise; typed accented letters are
# characters; a Linux text file (line feeds, UTF-8) loads line by line and
# an executable is refused; --text and F5 through folders; printing without
# a spooler says so once; the shell shows its way back; a save that fails
# says which file and why; the too-small message keeps its sizes whole.
#
# Usage: first_hour_tmux_test.sh KESMO
set -u
kesmo=$(realpath "$1")

. "$(dirname "$0")/tmux_lib.sh"

# run.sh DIR COMMAND...: in DIR, records the exit status, then keeps the
# pane open for a last look.
cat >"$work/run.sh" <<'EOF'
#!/bin/sh
dir=$1; shift
cd "$dir" || exit 1
"$@"
echo $? >rc
exec sleep 600
EOF
chmod +x "$work/run.sh"



# start NAME [ENV...]: a first start in a folder of its own; the welcome
# help is closed and the Mode menu it leaves open waits.
start() {
  local name=$1
  shift
  mkdir -p "$work/$name"
  t new-session -d -s "$name" -x 80 -y 25 \
    "$work/run.sh $work/$name env HOME=$work/$name XDG_CONFIG_HOME=$work/$name/config $* $kesmo ${kesmo_args:-}"
  sleep 0.5
  close_first_help "$name"
  wait_screen "$name" "Free keying to screen" || fail "$name: no Mode menu on the first run"
}

# Free keying chosen from the Mode menu the first start opens.
start_free_keying() {
  start "$@"
  press "$1" Enter
  close_first_help "$1"
  wait_screen "$1" "F1Help" || fail "$1: no legend"
}

ended() {
  for _ in $(seq 600); do
    [ -s "$work/$1/rc" ] && break
    sleep 0.05
  done
  [ "$(cat "$work/$1/rc" 2>/dev/null)" = "$2" ] || fail "$1: exit status $(cat "$work/$1/rc" 2>/dev/null), expected $2"
}

# --- Copy test at the first start: code groups are sent, no Mode menu loop.
start copy
press copy c
close_first_help copy
sleep 2
screen_of copy | grep -q "Free keying to screen" && fail "copy: the Mode menu came back"
row copy 24 | grep -q "Copy test" || fail "copy: legend '$(row copy 24)'"
row copy 5 | grep -qE '^ [A-Z]{5} [A-Z]{5} ' || fail "copy: no practice text: '$(row copy 5)'"
press copy M-x
ended copy 0

# --- Typed accented letters are characters, never program keys.
start_free_keying typed
press typed ü
press typed Å
row typed 1 | grep -q "^üÅ" || fail "typed: row 1 is '$(row typed 1)'"
press typed Escape
press typed ü  # was the escape-all code: it left every menu
row typed 0 | grep -q "Quit       Mode" || fail "typed: ü closed the menus"
press typed Escape
press typed M-x
ended typed 0

# --- A Linux text file loads one line to a row; an executable is refused.
start_free_keying text
printf 'Caf\xc3\xa9 na\xc3\xafve \xc3\xbcber\nthe quick brown fox\n\njumps\tover the lazy dog\n' >"$work/text/lesson.txt"
press text F5
press text C-y
t send-keys -t text -l "lesson.txt"
press text Enter  # the choice fills the screen at once
wait_screen text "CAFE NAIVE UBER" || fail "text: row 1 is '$(row text 1)'"
[ "$(row text 2 | sed 's/ *$//')" = "THE QUICK BROWN FOX" ] || fail "text: row 2 is '$(row text 2)'"
[ "$(row text 3 | sed 's/ *$//')" = "JUMPS OVER THE LAZY DOG" ] || fail "text: row 3 is '$(row text 3)'"
cp /bin/true "$work/text/prog"
press text F5
press text C-y
t send-keys -t text -l "prog"
press text Enter
wait_screen text "not a text file" || fail "text: an executable was not refused"
press text Escape
press text Escape
press text Escape
press text M-x
ended text 0

# --- kesmo --text: Send screen fills from the file named at start. F5 then
# opens in its folder; ../ leads up, lessons typed leads back in, and the
# file chosen there fills the screen at once and is saved as the file to
# load.
mkdir -p "$work/named/lessons"
printf 'cq de kesmo\nparis\n' >"$work/named/lessons/first.txt"
printf 'second text\n' >"$work/named/lessons/second.txt"
kesmo_args="--text lessons/first.txt" start named
press named s
close_first_help named
wait_screen named "CQ DE KESMO" || fail "named: Send screen did not fill from the file: '$(row named 1)'"
row named 0 | grep -q "lessons/first.txt" || fail "named: the top row is '$(row named 0)'"
press named F5
wait_screen named "second.txt" || fail "named: F5 did not open in lessons/: $(screen_of named)"
press named Down
press named Enter
wait_screen named "lessons/" || fail "named: ../ did not lead up: $(screen_of named)"
t send-keys -t named -l "lessons"  # a folder typed in the top line
press named Enter
wait_screen named "second.txt" || fail "named: lessons/ did not open: $(screen_of named)"
press named Up
press named Enter
wait_screen named "SECOND TEXT" || fail "named: second.txt did not fill the screen: '$(row named 1)'"
row named 0 | grep -q "lessons/second.txt" || fail "named: the top row is '$(row named 0)'"
press named M-x
ended named 0
grep -qa "lessons/second.txt" "$work/named/config/kesmo/KESMO.CFG" 2>/dev/null \
  || fail "named: KESMO.CFG does not keep lessons/second.txt"

# --- Printing without a spooler: said once, Esc ends the print.
mkdir -p "$work/nothing"
start_free_keying print PATH="$work/nothing"
press print C-p
wait_screen print "Please clear the printer problem!" || fail "print: no message"
screen_of print | grep -q "lp is not installed" || fail "print: the message gives no reason"
press print Escape
sleep 0.5
screen_of print | grep -q "printer problem" && fail "print: the message came back after Esc"
wait_screen print "F1Help" || fail "print: the main screen did not come back"
press print M-x
ended print 0

# --- The shell: its way back stays in sight above the prompt.
start_free_keying shell SHELL=/bin/sh PS1=shellprompt:
press shell Escape
press shell u
press shell d
press shell o
wait_screen shell "shellprompt:" || fail "shell: no shell"
screen_of shell | grep -q "Please type EXIT to return to KESMO" || fail "shell: the way back is not in sight"
t send-keys -t shell -l "exit"
press shell Enter
wait_screen shell "OS shell" || fail "shell: Kesmo did not come back"
press shell Escape
press shell Escape
wait_screen shell "F1Help" || fail "shell: the menus did not close"
press shell M-x
ended shell 0

# --- Alt+X where the settings cannot be written: which file and why, on
# the screen and on the terminal afterwards; exit status 1.
mkdir -p "$work/readonly"
as_user=""
kesmo_for_save=$kesmo
if [ "$(id -u)" = 0 ]; then
  # Root writes anywhere: Kesmo runs as nobody, who may enter the work
  # folder but write nothing there.
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
  chmod 755 "$work" "$work/readonly"
  # The build tree may lie in a folder only root can enter (a fresh clone
  # in a private temporary folder): nobody runs a copy of the program.
  install -m 755 "$kesmo" "$work/kesmo-for-nobody"
  kesmo_for_save="$work/kesmo-for-nobody"
else
  chmod 555 "$work/readonly"
fi
mkdir -p "$work/save"
t new-session -d -s save -x 80 -y 25 \
  "$work/run.sh $work/save env HOME=$work/readonly XDG_CONFIG_HOME=$work/readonly/config $as_user sh -c 'cd $work/readonly && exec $kesmo_for_save'"
sleep 0.5
close_first_help save
wait_screen save "Free keying to screen" || fail "save: no Mode menu"
press save Enter
close_first_help save
press save F7
press save M-x
wait_screen save "Could not save" || fail "save: the failed save says nothing on the screen"
screen_of save | grep -q "KESMO.CFG: Permission denied" || fail "save: no file or reason: $(screen_of save | grep 'Could not')"
press save Escape
ended save 1
t capture-pane -p -J -t save | grep -q "kesmo: Could not save .*KESMO.CFG: Permission denied" ||
  fail "save: nothing on the terminal after the screen is restored"
chmod 755 "$work/readonly" 2>/dev/null

# --- Too small: each size stays whole on one line.
mkdir -p "$work/small"
t new-session -d -s small -x 70 -y 20 "$work/run.sh $work/small $kesmo"
wait_screen small "this one is" || fail "small: no message"
screen_of small | grep -q "70 x 20" || fail "small: the size is split: $(screen_of small | tr -s ' \n' '  ')"
screen_of small | grep -q "80 x 25" || fail "small: the size needed is split"
t kill-session -t small

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all first-hour checks passed"
