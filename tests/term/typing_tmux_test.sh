#!/usr/bin/env bash
# Typing in Free keying, in the terminal through tmux, with the sound
# recorded by SDL's disk driver: PARIS PARIS typed in one burst sounds all
# ten letters, in order (a key typed while a character sounds waits its
# turn), and the screen shows the text as it was typed.
#
# Usage: typing_tmux_test.sh KESMO
set -u
kesmo=$(realpath "$1")

. "$(dirname "$0")/tmux_lib.sh"

home="$work/typing"
mkdir -p "$home"
sound="$home/sound.raw"
t new-session -d -s typing -x 80 -y 25 \
  "cd $home && env HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$sound SDL_DISKAUDIODELAY=5 $kesmo; sleep 600"
# The welcome help, the Mode menu it leaves open, the message that tmux
# cannot key, Free keying's own help.
wait_screen typing "F1_more_help" || fail "no welcome help"
t send-keys -t typing Escape
wait_screen typing "Free keying to screen" || fail "no Mode menu"
t send-keys -t typing Enter
close_keying_notice typing || fail "Free keying does not say that Right Shift cannot key in tmux"
wait_screen typing "F1_more_help" || fail "no help for Free keying"
t send-keys -t typing Escape
wait_screen typing "9Free keying" || fail "Free keying was not chosen"
sleep 0.5
t send-keys -t typing -l "PARIS PARIS"
wait_screen typing "PARIS PARIS" || fail "the typed text is not on the screen: '$(row typing 1)'"
# At 15 wpm the ten letters take about 7.5 s.
sleep 9
t send-keys -t typing M-x
sleep 1
[ -s "$sound" ] || {
  echo "SKIP: SDL wrote no sound file (no disk audio driver here)"
  exit 77
}

# The marks of the recording (float samples; a mark ends after 10 ms of
# silence), the last 28 of them as dits and dahs by the midpoint of their
# lengths: P A R I S twice is 28 marks.
heard=$(od -An -v -f -w4 "$sound" | awk '
  function end_mark() { if (on) { n++; len[n] = last - first + 1; on = 0 } }
  { x = $1 + 0; if (x < 0) x = -x
    if (x > 0.01) { if (!on) { on = 1; first = NR }; last = NR }
    else if (on && NR - last > 480) end_mark() }
  END { end_mark()
    if (n < 28) { print "only " n " marks"; exit }
    lo = hi = len[n]
    for (i = n - 27; i <= n; i++) { if (len[i] < lo) lo = len[i]; if (len[i] > hi) hi = len[i] }
    s = ""; for (i = n - 27; i <= n; i++) s = s (len[i] > (lo + hi) / 2 ? "-" : ".")
    print s }')
paris=".--..-.-......"  # .--. .- .-. .. ...
want="$paris$paris"
[ "$heard" = "$want" ] || fail "heard '$heard', want '$want' (PARIS PARIS)"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
