#!/usr/bin/env bash
# A Koch lesson in the program's window under Xvfb, keys pressed through the
# X server by xte: Alt+L and Enter choose lesson 1, and the screen, read back
# through Print the screen into the work file, names the lesson on its top
# row and holds code groups of K and M only.
#
# Usage: kesmo_learning_window_test.sh KESMO
set -u
kesmo=$(realpath "$1")
. "$(dirname "$0")/xvfb_lib.sh"

# A first start in an empty folder, with settings folders of its own.
mkdir -p "$work/run" "$work/home"
cd "$work/run" || exit 1
start_kesmo "$work/run" "$work/home" "$work/out" || exit 1
pass_first_start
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
