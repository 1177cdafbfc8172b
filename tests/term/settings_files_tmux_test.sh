#!/usr/bin/env bash
# Kesmo's own files in the terminal, through tmux, each run with a private
# home: a first save makes the folders 0700 and the files 0600 (umask 022);
# two programs sent SIGTERM at the same moment, again and again, leave every
# file whole and no work file behind; with the settings folders read-only,
# SIGTERM tries every file and says on stderr which could not be saved.
#
# Usage: settings_files_tmux_test.sh KESMO
set -u
kesmo=$(realpath "$1")

. "$(dirname "$0")/tmux_lib.sh"

# run.sh DIR HOME COMMAND...: in DIR with that home (its XDG folders
# following it), the program's pid in DIR/pid, its stderr in DIR/err and
# its exit status in DIR/rc; the pane stays open for a last look.
cat >"$work/run.sh" <<'EOF'
#!/bin/sh
dir=$1; home=$2; shift 2
cd "$dir" || exit 1
umask 022
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" sh -c 'echo $$ >"$0/pid"; exec "$@"' "$dir" "$@" 2>"$dir/err"
echo $? >"$dir/rc"
exec sleep 600
EOF
chmod +x "$work/run.sh"



# start NAME HOME [AS...]: Practice copying (chosen at a first start); then
# three files have something to save: a few answers (COUNTS.DAT), Koch
# lesson 1 (LEARNING.CFG) and flashing off (KESMO.CFG).
start() {
  local name=$1 home=$2
  shift 2
  mkdir -p "$work/$name"
  chmod 777 "$work/$name"
  rm -f "$work/$name/rc" "$work/$name/pid"
  t new-session -d -s "$name" -x 80 -y 25 "$work/run.sh $work/$name $home $* $kesmo"
  sleep 0.5
  close_first_help "$name" F1Help
  # At a later start the mode saved is back at once.
  if screen_of "$name" | grep -q "Free keying to screen"; then
    press "$name" p
    close_first_help "$name" F1Help
  fi
  wait_screen "$name" "Pract. copy" || fail "$name: not in Practice copying: $(screen_of "$name" | tail -1)"
  sleep 1
  for key in a b c; do press "$name" $key; done
  press "$name" M-l
  wait_screen "$name" "Koch lesson from 1" || fail "$name: no lesson dialog"
  press "$name" Enter
  press "$name" F7
}

ended() {
  for _ in $(seq 600); do
    [ -s "$work/$1/rc" ] && break
    sleep 0.05
  done
  cat "$work/$1/rc" 2>/dev/null
}

mode_of() { stat -c %a "$1" 2>/dev/null; }

# --- A first save: private folders and files.
start first "$work/first/home"
press first M-x
[ "$(ended first)" = 0 ] || fail "first: exit status $(ended first)"
home=$work/first/home
for folder in .config/kesmo .local .local/share .local/share/kesmo; do
  [ "$(mode_of "$home/$folder")" = 700 ] || fail "first: $folder is $(mode_of "$home/$folder"), not 700"
done
for file in .config/kesmo/KESMO.CFG .config/kesmo/LEARNING.CFG .local/share/kesmo/COUNTS.DAT .local/share/kesmo/HISTORY.DAT; do
  [ "$(mode_of "$home/$file")" = 600 ] || fail "first: $file is $(mode_of "$home/$file"), not 600"
done
t kill-session -t first

# --- Two programs in one home, sent SIGTERM together: every file whole.
# (Each file's first line names it; a save that took another's work file
# would put one file's lines under another's name.)
shared=$work/shared/home
mkdir -p "$shared"
whole() {
  local file=$1 title=$2
  [ -f "$file" ] || return 0
  [ "$(head -1 "$file" | tr -d '\r')" = "$title" ] || return 1
  [ "$(tail -c 1 "$file" | od -An -tx1 | tr -d ' ')" = 1a ] || return 1
}
for round in 1 2 3 4 5 6; do
  start one "$shared"
  start two "$shared"
  kill -TERM "$(cat "$work/one/pid")" "$(cat "$work/two/pid")"
  for name in one two; do
    code=$(ended "$name")
    [ "$code" = 0 ] || fail "round $round: $name ended with $code: $(cat "$work/$name/err")"
    t kill-session -t "$name"
  done
  whole "$shared/.config/kesmo/KESMO.CFG" "Kesmo Morse-code trainer configuration" ||
    fail "round $round: KESMO.CFG is not whole: $(head -c 80 "$shared/.config/kesmo/KESMO.CFG" | tr '\r\n' '  ')"
  whole "$shared/.config/kesmo/LEARNING.CFG" "Kesmo learning settings" ||
    fail "round $round: LEARNING.CFG is not whole: $(head -c 80 "$shared/.config/kesmo/LEARNING.CFG" | tr '\r\n' '  ')"
  whole "$shared/.local/share/kesmo/COUNTS.DAT" "Kesmo accuracy counts" ||
    fail "round $round: COUNTS.DAT is not whole: $(head -c 80 "$shared/.local/share/kesmo/COUNTS.DAT" | tr '\r\n' '  ')"
  left=$(find "$shared" -name '*.$$$')
  [ -z "$left" ] || fail "round $round: work files left: $left"
done

# --- SIGTERM with the settings folders read-only: each file is tried, and
# each failure is told on stderr; the exit status is 1.
readonly_home=$work/readonly/home
mkdir -p "$readonly_home/.config/kesmo" "$readonly_home/.local/share/kesmo"
as_user=""
if [ "$(id -u)" = 0 ]; then
  # Root writes anywhere: Kesmo runs as nobody, who may enter the folders
  # but write nothing there (a copy of the program, for a build tree only
  # root can enter).
  chmod 755 "$work" "$work/readonly" "$readonly_home" "$readonly_home/.config" "$readonly_home/.config/kesmo" \
    "$readonly_home/.local" "$readonly_home/.local/share" "$readonly_home/.local/share/kesmo"
  install -m 755 "$kesmo" "$work/kesmo-for-nobody"
  kesmo="$work/kesmo-for-nobody"
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
else
  chmod 555 "$readonly_home/.config/kesmo" "$readonly_home/.local/share/kesmo"
fi
start ro "$readonly_home" "$as_user"
kill -TERM "$(cat "$work/ro/pid")"
code=$(ended ro)
[ "$code" = 1 ] || fail "read-only: exit status $code, expected 1"
for file in KESMO.CFG LEARNING.CFG COUNTS.DAT HISTORY.DAT; do
  grep -q "kesmo: Could not save .*$file: Permission denied" "$work/ro/err" ||
    fail "read-only: nothing on stderr for $file: $(cat "$work/ro/err")"
done
chmod -R u+w "$readonly_home" 2>/dev/null

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS"
