#!/usr/bin/env bash
# The whole program in its window under Xvfb: a paddle on Left Ctrl (dit)
# and Right Ctrl (dah), pressed through the X server by xte, keys "CQ" in
# iambic B at 15 wpm, and the keyed text is read onto the screen. The
# screen is read back through Print the screen into the work file.
#
# Usage: kesmo_paddle_test.sh KESMO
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

# A first start in an empty folder, with settings folders of its own.
mkdir -p "$work/run" "$work/home"
cd "$work/run" || exit 1
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  SDL_AUDIODRIVER=dummy KESMO_DISPLAY=window KESMO_COM1=/nonexistent/com1 KESMO_COM2=/nonexistent/com2 \
  "$kesmo" >"$work/out" 2>&1 &
pids+=($!)
# Until the window is there (xwininfo, of x11-utils, when it is installed;
# else a while).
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
# own first help; then Configure, keYer for paddles, Iambic B.
x "key Escape" "usleep 300000" "key Return" "usleep 300000" "key Escape" "usleep 300000"
x "key Escape" "usleep 200000" "str cyb" "usleep 800000"

# 15 wpm: a dit and each gap 80 ms, a dah 240 ms. C: squeeze, the dah side
# first, both let go during the second dah; iambic B adds the last dit.
# Then a pause between characters. Q: the dah side held for two dahs, the
# dit side tapped during the second, the dah side let go during the dit;
# iambic B adds the last dah.
# Each let-go stands mid-way in the span of times that give the same result.
x "keydown Control_R" "usleep 20000" "keydown Control_L" "usleep 580000" "keyup Control_L" "keyup Control_R" \
  "usleep 530000" \
  "keydown Control_R" "usleep 400000" "keydown Control_L" "usleep 80000" "keyup Control_L" "usleep 400000" \
  "keyup Control_R" "usleep 1500000"

# Utilities, Print: the device is the work file, then Print the screen.
x "key Escape" "usleep 200000" "str updf" "usleep 300000" "key Escape" "usleep 200000" "str upp"
for _ in $(seq 300); do
  [ -s KESMO.PRN ] && break
  sleep 0.1
done
sleep 0.3
if ! tr -d '\r' <KESMO.PRN | grep -qx 'CQ *'; then
  echo "the keyed CQ is not on the screen; the printed screen:"
  tr -d '\r' <KESMO.PRN 2>/dev/null
  exit 1
fi
tr -d "\r" <KESMO.PRN | sed -n 4,6p
echo "CQ keyed with the paddle and read onto the screen"
