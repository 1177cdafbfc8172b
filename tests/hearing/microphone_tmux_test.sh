#!/usr/bin/env bash
# Keying by sound where the user meets it: Kesmo in the terminal (tmux),
# with a private home whose microphone.cfg makes the microphone the keying
# line, records a private PulseAudio's null-sink monitor; a recording of
# "VVV PARIS PARIS" at 15 wpm played into the sink with paplay is written
# by Free keying, and the status row shows the tone. Then Mode, copy from
# the Air, copies the same recording, and the sink unloaded mid-copy is said.
# Usage: microphone_tmux_test.sh KESMO
set -u
kesmo=$(realpath "$1")
for p in pulseaudio pactl paplay python3; do
  command -v $p >/dev/null || { echo "SKIP: $p is not installed"; exit 77; }
done
. "$(dirname "$0")/../term/tmux_lib.sh"

mkdir -p "$work/run" "$work/home/.config/kesmo"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" PULSE_SERVER="unix:$work/run/pulse/native"
server_pid=
stop_server() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null; }
trap 'stop_server; cleanup' EXIT

env HOME="$work/home" pulseaudio --daemonize=no --exit-idle-time=-1 -n --disallow-exit --log-target=stderr \
  -L "module-null-sink sink_name=k" -L module-native-protocol-unix 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || { echo "FAIL: the private server did not start"; exit 1; }

# The recording: 700 Hz, 15 wpm, 5 ms raised-cosine edges, 16-bit 8 kHz.
python3 - "$work/paris.wav" <<'PY'
import math, struct, sys, wave
code = {'P': '.--.', 'A': '.-', 'R': '.-.', 'I': '..', 'S': '...', 'V': '...-'}
rate, dit, edge = 8000, 1.2 / 15, 0.005
keyed = []  # (on, seconds)
for word in "VVV PARIS PARIS".split():
    for c in word:
        for e in code[c]:
            keyed += [(1, dit if e == '.' else 3 * dit), (0, dit)]
        keyed[-1] = (0, 3 * dit)
    keyed[-1] = (0, 7 * dit)
out, phase = [], 0.0
out += [0] * int(0.5 * rate)
for on, seconds in keyed:
    n = int(round(seconds * rate))
    for i in range(n):
        a = 0.0
        if on:
            t = min(i, n - i) / rate
            a = 0.5 if t >= edge else 0.25 * (1 - math.cos(math.pi * t / edge))
        out.append(int(a * 32767 * math.sin(phase)))
        phase += 2 * math.pi * 700 / rate
out += [0] * int(1.0 * rate)
w = wave.open(sys.argv[1], 'wb')
w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
w.writeframes(b''.join(struct.pack('<h', x) for x in out))
w.close()
PY

printf '; Kesmo microphone settings\r\nversion=1\r\nkeying=y\r\nsource=k.monitor\r\npitch=0\r\nsidetone=n\r\n' \
  >"$work/home/.config/kesmo/microphone.cfg"

cat >"$work/run.sh" <<RUN
#!/bin/sh
cd "$work" || exit 1
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PULSE_SERVER="$PULSE_SERVER" "$kesmo" 2>"$work/err"
echo \$? >"$work/rc"
exec sleep 600
RUN
chmod +x "$work/run.sh"

t new-session -d -s k -x 80 -y 25 "$work/run.sh"
sleep 0.5
close_first_help k "Free keying to screen"
wait_screen k "Free keying to screen" || fail "no Mode menu at a first start: $(screen_of k)"
press k Enter
close_first_help k F1Help
wait_screen k "Listening for a tone" || fail "no listening status: $(screen_of k | tail -1)"

paplay --device=k "$work/paris.wav"
sleep 1
wait_screen k "PARIS PARIS" || fail "Free keying by sound did not write PARIS PARIS: $(screen_of k | sed -n 2p)"
screen_of k | tail -1 | grep -qE "7[0-9][0-9] Hz  S/N +[0-9]+ dB  1[3-7] wpm" ||
  fail "status row without pitch, S/N and speed: $(screen_of k | tail -1)"

# Mode, copy from the Air: the same recording, written after what is there.
press k Escape
press k m
press k a
wait_screen k "ESC ends" || fail "copy from the Air did not start: $(screen_of k | tail -1)"
paplay --device=k "$work/paris.wav"
sleep 1
[ "$(screen_of k | grep -o PARIS | wc -l)" -ge 4 ] || fail "copy from the Air did not write PARIS: $(screen_of k | sed -n 2,3p)"

# The source goes away mid-copy.
pactl unload-module module-null-sink
wait_screen k "Listening stopped" || fail "no message when the source went away: $(screen_of k)"
press k Escape
press k M-x
for _ in $(seq 100); do [ -s "$work/rc" ] && break; sleep 0.05; done
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/rc" 2>/dev/null): $(cat "$work/err")"

[ $failures -eq 0 ] && echo ok
exit $((failures > 0))
