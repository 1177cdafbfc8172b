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
python3 - "$work/before.raw" "$work/after.raw" >"$work/peaks" <<'PY' || fail "the recordings could not be read"
import math, struct, sys
def peak(name):
    data = open(name, 'rb').read()
    n = len(data) // 2
    samples = struct.unpack('<%dh' % n, data[:2 * n])
    if n < 4000:
        return 0.0, 0
    powers = []
    for f in range(400, 851, 10):
        w = 2 * math.cos(2 * math.pi * f / 8000)
        s1 = s2 = 0.0
        for x in samples:
            s1, s2 = x + w * s1 - s2, s1
        powers.append((s1 * s1 + s2 * s2 - w * s1 * s2, f))
    top = max(powers)
    median = sorted(p for p, _ in powers)[len(powers) // 2] or 1.0
    return top[0] / median, top[1]
for name in sys.argv[1:]:
    ratio, hz = peak(name)
    print("%.1f %d" % (ratio, hz))
PY
read -r before_ratio before_hz < <(sed -n 1p "$work/peaks")
read -r after_ratio after_hz < <(sed -n 2p "$work/peaks")
echo "band alone: peak ${before_ratio:-?} x the median at ${before_hz:-?} Hz; after the CQ: ${after_ratio:-?} x at ${after_hz:-?} Hz"
awk -v a="${after_ratio:-0}" 'BEGIN { exit !(a >= 30) }' || fail "no station's tone after the keyed CQ"
awk -v a="${after_ratio:-0}" -v b="${before_ratio:-0}" 'BEGIN { exit !(a >= 5 * b) }' ||
  fail "the tone after the CQ does not stand out against the band alone"
[ "$failures" -eq 0 ] && echo "a CQ keyed with Right Shift in the window was answered, heard in the sink's monitor"
exit $((failures > 0))
