#!/usr/bin/env bash
# The whole program in its window under Xvfb: a paddle on Left Ctrl (dit)
# and Right Ctrl (dah), pressed through the X server by xte, keys "CQ" in
# iambic B at 15 wpm, and the keyed text is read onto the screen. With the
# keyer chosen, Right Shift (the keying key, not one of the paddle's) still
# keys as a straight key: K after a word space. The screen is read back
# through Print the screen into the work file.
#
# Usage: kesmo_paddle_test.sh KESMO
set -u
kesmo=$(realpath "$1")
. "$(dirname "$0")/xvfb_lib.sh"

# A first start in an empty folder, with settings folders of its own.
mkdir -p "$work/run" "$work/home"
cd "$work/run" || exit 1
start_kesmo "$work/run" "$work/home" "$work/out" || exit 1
pass_first_start
# Configure, keYer for paddles, Iambic B.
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
# K (-.-) on Right Shift, each mark as long as it is held.
x "keydown Shift_R" "usleep 240000" "keyup Shift_R" "usleep 80000" "keydown Shift_R" "usleep 80000" \
  "keyup Shift_R" "usleep 80000" "keydown Shift_R" "usleep 240000" "keyup Shift_R" "usleep 1500000"

print_screen
if ! tr -d '\r' <KESMO.PRN | grep -qx 'CQ K *'; then
  echo "the keyed CQ K is not on the screen; the printed screen:"
  tr -d '\r' <KESMO.PRN 2>/dev/null
  exit 1
fi
tr -d "\r" <KESMO.PRN | sed -n 4,6p
echo "CQ keyed with the paddle and K with the keying key, read onto the screen"
