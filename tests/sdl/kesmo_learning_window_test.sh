#!/usr/bin/env bash
# A Koch lesson in the program's window under Xvfb, keys pressed through the
# X server by xte: Alt+L and Enter choose lesson 1, and the screen, read back
# through Print the screen into the work file, names the lesson on its top
# row and holds code groups of K and M only.
#
# Usage: kesmo_learning_window_test.sh KESMO
set -u
kesmo=$(realpath "$1")
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/deps.sh test)"; exit 77; }
command -v xte >/dev/null || { echo "xte (xautomation) is not installed"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; wait "${pids[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
# -noreset: a server that resets when its last client (xwininfo, xte) leaves
# turns away a Kesmo connecting meanwhile.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
read -r -t 15 number <"$work/display" || { echo "Xvfb did not start"; exit 77; }
export DISPLAY=":$number"

mkdir -p "$work/run" "$work/home"
cd "$work/run" || exit 1
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  SDL_AUDIODRIVER=dummy KESMO_DISPLAY=window KESMO_COM1=/nonexistent/com1 KESMO_COM2=/nonexistent/com2 \
  "$kesmo" >"$work/out" 2>&1 &
pids+=($!)
# Until the window is there (xwininfo, of x11-utils, when it is installed;
# otherwise a while).
if command -v xwininfo >/dev/null; then
  for _ in $(seq 300); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Kesmo' && break
    sleep 0.1
  done
  xwininfo -root -tree | grep -q '"Kesmo' || { echo "no Kesmo window"; cat "$work/out"; exit 1; }
else
  sleep 3
fi
sleep 0.5

x() { xte -x "$DISPLAY" "$@"; }
x "mousemove 640 512"  # the window is centred; the pointer gives it the keys
# The first start's help, the Mode menu it opens (Free keying), that mode's
# own first help.
x "key Escape" "usleep 300000" "key Return" "usleep 300000" "key Escape" "usleep 300000"
# Alt+L: the lesson dialog, 1 in it; Enter takes it.
x "keydown Alt_L" "key l" "keyup Alt_L" "usleep 400000" "key Return" "usleep 500000"

# Utilities, Print: the device is the work file, then Print the screen.
x "key Escape" "usleep 200000" "str updf" "usleep 300000" "key Escape" "usleep 200000" "str upp"
for _ in $(seq 300); do
  [ -s KESMO.PRN ] && break
  sleep 0.1
done
sleep 0.3
screen=$(tr -d '\r' <KESMO.PRN 2>/dev/null)
failures=0
echo "$screen" | grep -q 'Koch lesson 1 *$' || { echo "the top row does not name the lesson"; failures=1; }
[ "$(echo "$screen" | grep -cE '^( [KM]{5}){13} *$')" -ge 20 ] || { echo "no code groups of K and M"; failures=1; }
if [ "$failures" != 0 ]; then
  echo "the printed screen:"
  echo "$screen"
  exit 1
fi
echo "Koch lesson 1 chosen in the window"
