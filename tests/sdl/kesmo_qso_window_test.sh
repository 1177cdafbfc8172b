#!/usr/bin/env bash
# The whole program in its window under Xvfb, its sound in a private
# PulseAudio server's null sink: Mode, QSO with a station asks for the call
# (typed through xte), then a CQ keyed on Right Shift by xte at about 18 wpm
# is answered by a station on the band, heard in a recording of the sink's
# monitor: a tone at the station's pitch that the band's noise alone, before
# the CQ, does not have.
#
# Usage: kesmo_qso_window_test.sh KESMO
set -u
kesmo=$(realpath "$1")
. "$(dirname "$0")/xvfb_lib.sh"
command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed"; exit 77; }
command -v parec >/dev/null || { echo "parec is not installed"; exit 77; }

mkdir -p "$work/run" "$work/home" "$work/pulse/run" "$work/pulse/home"
chmod 700 "$work/pulse/run"
pulse_env=("XDG_RUNTIME_DIR=$work/pulse/run" "PULSE_SERVER=unix:$work/pulse/run/pulse/native")
env "${pulse_env[@]}" HOME="$work/pulse/home" pulseaudio --daemonize=no --exit-idle-time=-1 -n --disallow-exit \
  -L "module-null-sink sink_name=k rate=8000" -L "module-native-protocol-unix auth-anonymous=1" \
  >"$work/pulse/log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  env "${pulse_env[@]}" HOME="$work/pulse/home" pactl info >/dev/null 2>&1 && break
  sleep 0.05
done
env "${pulse_env[@]}" HOME="$work/pulse/home" pactl info >/dev/null 2>&1 || { echo "no PulseAudio server"; exit 77; }

cd "$work/run" || exit 1
start_kesmo "$work/run" "$work/home" "$work/out" env SDL_AUDIODRIVER=pulseaudio "${pulse_env[@]}" || exit 1
pass_first_start
# Mode, QSO with a station: the call, name and QTH, asked for once.
x "key Escape" "usleep 200000" "str mq" "usleep 500000"
x "str w1aw" "key Return" "usleep 200000" "str john" "key Return" "usleep 200000" "str boston" "key Return" \
  "usleep 800000"
[ -s "$work/home/.config/kesmo/MYCALL.CFG" ] || fail "MYCALL.CFG was not saved"

record() {  # record SECONDS FILE
  timeout "$1" env "${pulse_env[@]}" HOME="$work/pulse/home" parec -d k.monitor --raw --format=s16le --channels=1 \
    --rate=8000 >"$2" 2>/dev/null
}
# The band alone first.
record 1.5 "$work/before.raw"

# 18 wpm: a dit and each element gap 67 ms, a dah 200 ms, letter gaps 200
# ms, word gaps 467 ms.
dit=67000 dah=200000
key() {  # key PATTERN: the marks of one character, then a letter gap
  local p=$1 i steps=()
  for ((i = 0; i < ${#p}; i++)); do
    steps+=("keydown Shift_R" "usleep $([ "${p:i:1}" = . ] && echo $dit || echo $dah)" "keyup Shift_R" "usleep $dit")
  done
  steps+=("usleep $((2 * dit))")
  x "${steps[@]}"
}
word_gap() { x "usleep $((4 * dit))"; }
key -.-.; key --.-; word_gap                 # CQ
key -..; key .; word_gap                     # DE
key .--; key .----; key .-; key .--; word_gap  # W1AW
key -.-                                      # K
record 4 "$work/after.raw"

# The strongest tone between 400 and 850 Hz (the band's pitches, below the
# sidetone's 880 Hz), against the median of that span, in each recording.
peak() {  # peak FILE: "RATIO HZ"
  od -An -v -td2 -w2 "$1" | awk '
    { x[++n] = $1 }
    END {
      if (n < 4000) { print "0 0"; exit }
      k = 0
      # Blocks of 0.1 s, so that each 10 Hz step is a whole bin; the
      # power of each step summed over the blocks.
      for (f = 400; f <= 850; f += 10) {
        w = 2 * cos(2 * 3.14159265358979 * f / 8000); total = 0
        for (b = 1; b + 799 <= n; b += 800) {
          s1 = 0; s2 = 0
          for (i = b; i < b + 800; i++) { s0 = x[i] + w * s1 - s2; s2 = s1; s1 = s0 }
          total += s1 * s1 + s2 * s2 - w * s1 * s2
        }
        p[++k] = total; hz[k] = f
      }
      top = 1
      for (i = 2; i <= k; i++) if (p[i] > p[top]) top = i
      # The median of the span, by sorting a copy.
      for (i = 1; i <= k; i++) q[i] = p[i]
      for (i = 2; i <= k; i++) { v = q[i]; for (j = i - 1; j >= 1 && q[j] > v; j--) q[j + 1] = q[j]; q[j + 1] = v }
      median = q[int((k + 1) / 2)]; if (median <= 0) median = 1
      printf "%.1f %d\n", p[top] / median, hz[top]
    }'
}
{ peak "$work/before.raw"; peak "$work/after.raw"; } >"$work/peaks"
read -r before_ratio before_hz < <(sed -n 1p "$work/peaks")
read -r after_ratio after_hz < <(sed -n 2p "$work/peaks")
echo "band alone: peak ${before_ratio:-?} x the median at ${before_hz:-?} Hz; after the CQ: ${after_ratio:-?} x at ${after_hz:-?} Hz"
awk -v a="${after_ratio:-0}" 'BEGIN { exit !(a >= 20) }' || fail "no station's tone after the keyed CQ"
awk -v a="${after_ratio:-0}" -v b="${before_ratio:-0}" 'BEGIN { exit !(a >= 5 * b) }' ||
  fail "the tone after the CQ does not stand out against the band alone"
[ "$failures" -eq 0 ] && echo "a CQ keyed with Right Shift in the window was answered, heard in the sink's monitor"
exit $((failures > 0))
