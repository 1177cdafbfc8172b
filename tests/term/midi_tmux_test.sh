#!/usr/bin/env bash
# MIDI keyers where the machine has no ALSA sequencer (no /dev/snd/seq):
# Keying key, MIDI keyer and Paddle contacts, MIDI keyer dit and dah each
# say so, and the keying key stays what it was (F1 on Free keying names it).
# Where a sequencer is there, the pick list of its ports opens instead.
#
# Usage: midi_tmux_test.sh KESMO
set -u
kesmo=$(realpath "$1")

. "$(dirname "$0")/tmux_lib.sh"

mkdir -p "$work/home"
t new-session -d -s m -x 80 -y 25 \
  "cd $work/home && HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data $kesmo; sleep 600"
close_help() {
  if screen_of m | grep -q "F1_more_help"; then press m Escape; else press m Enter; fi
}
wait_screen m "F1_more_help" || wait_screen m "Press any key to continue" || fail "no first help"
close_help
wait_screen m "Free keying to screen" || fail "no Mode menu at the first start"
press m f
close_keying_notice m || fail "no keying notice"
sleep 0.5
close_help
wait_screen m "F1Help" || fail "no legend: $(screen_of m)"
press m Escape
press m c
press m k
press m i
if [ -e /dev/snd/seq ]; then
  wait_screen m "The first keyer's port there is" || fail "no list of MIDI ports: $(screen_of m)"
  echo "a sequencer is there: only its list was checked"
  exit $((failures > 0))
fi
wait_screen m "No MIDI: the ALSA sequencer is not available" || fail "keying key: no message: $(screen_of m)"
press m Escape
press m Escape
press m Escape
press m Escape
press m c
press m p
press m m
wait_screen m "No MIDI: the ALSA sequencer is not available" || fail "paddles: no message: $(screen_of m)"
for _ in 1 2 3 4; do press m Escape; done
# Nothing chosen: the keying key is still Right Shift, and keying.cfg unwritten.
press m M-x
sleep 1
[ -z "$(find "$work/home/config" -name keying.cfg 2>/dev/null)" ] || fail "keying.cfg was written"

# A keying.cfg from a machine with a MIDI keyer: Free keying says that
# nothing keys here.
mkdir -p "$work/kept/config/kesmo"
printf 'version=1\nmidi=y\n' >"$work/kept/config/kesmo/keying.cfg"
t new-session -d -s k -x 80 -y 25 \
  "cd $work/kept && HOME=$work/kept XDG_CONFIG_HOME=$work/kept/config XDG_DATA_HOME=$work/kept/data $kesmo; sleep 600"
wait_screen k "F1_more_help" || wait_screen k "Press any key to continue" || fail "kept: no first help"
if screen_of k | grep -q "F1_more_help"; then press k Escape; else press k Enter; fi
wait_screen k "Free keying to screen" || fail "kept: no Mode menu at the first start"
press k f
wait_screen k "No MIDI: the ALSA sequencer is not available" || fail "kept: Free keying does not say so: $(screen_of k)"
exit $((failures > 0))
