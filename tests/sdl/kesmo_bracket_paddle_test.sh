#!/usr/bin/env bash
# The whole program in its window under Xvfb with a VBand paddle, which
# types [ (dit) and ] (dah): Paddle contacts Brackets, iambic A, K keyed
# through the X server by xte is read onto the screen, and the brackets the
# keys type are neither written nor sent. The screen is read back through
# Print the screen into the work file.
#
# Usage: kesmo_bracket_paddle_test.sh KESMO
set -u
kesmo=$(realpath "$1")
. "$(dirname "$0")/xvfb_lib.sh"

mkdir -p "$work/run" "$work/home"
cd "$work/run" || exit 1
start_kesmo "$work/run" "$work/home" "$work/out" || exit 1
pass_first_start
# Configure, keYer for paddles, Iambic A; Paddle contacts, Brackets.
x "key Escape" "usleep 200000" "str cya" "usleep 800000" "key Escape" "usleep 200000" "str cpb" "usleep 800000"

# K: the dah side held for dah, dit, dah; the dit side tapped during the
# first dah (dit memory), the dah side let go during the last dah.
x "keydown bracketright" "usleep 100000" "keydown bracketleft" "usleep 50000" "keyup bracketleft" \
  "usleep 600000" "keyup bracketright" "usleep 1500000"

print_screen
if ! tr -d '\r' <KESMO.PRN | grep -qx 'K *'; then
  echo "K keyed on the bracket keys is not alone on its row; the printed screen:"
  tr -d '\r' <KESMO.PRN 2>/dev/null
  exit 1
fi
echo "K keyed with a paddle on the bracket keys, read onto the screen"
