#!/usr/bin/env bash
# kesmo --listen through a real sound server: a private PulseAudio with a
# null sink; generated recordings are played into the sink with paplay and
# Kesmo listens to its monitor as a microphone. Also: --sources lists it, a
# source that is not there is refused, and a source that goes away (the
# sink unloaded) ends the copy with a message.
# Usage: listen_null_sink_test.sh KESMO BENCH_HEARING
set -euo pipefail
kesmo=$1 maker=$2
for p in pulseaudio pactl paplay; do
  command -v $p >/dev/null || { echo "SKIP: $p is not installed"; exit 77; }
done
dir=$(mktemp -d /tmp/kesmo-listen-XXXXXX)
mkdir -p "$dir/run" "$dir/home" "$dir/config" "$dir/state"
chmod 700 "$dir/run"
export XDG_RUNTIME_DIR="$dir/run" HOME="$dir/home" PULSE_SERVER="unix:$dir/run/pulse/native"
export XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
unset DISPLAY WAYLAND_DISPLAY
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$dir/err" ] && cat "$dir/err" >&2; exit 1; }

pulseaudio --daemonize=no --exit-idle-time=-1 -n --disallow-exit --log-target=stderr \
  -L "module-null-sink sink_name=k" -L module-native-protocol-unix 2>"$dir/server.log" &
pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || fail "the private server did not start"

"$kesmo" --sources >"$dir/sources" || fail "--sources failed"
grep -q $'^k.monitor\t' "$dir/sources" || fail "k.monitor not listed: $(cat "$dir/sources")"

set +e
"$kesmo" --listen=nothing.here >/dev/null 2>"$dir/err"
status=$?
set -e
[ $status -eq 2 ] || fail "status $status for a source that is not there"
grep -q "^kesmo: cannot listen: the source nothing.here cannot be recorded" "$dir/err" || fail "message: $(cat "$dir/err")"

# A recording at 15 wpm with some noise. The null sink's monitor gives
# nothing until something plays, and its first moments come in a burst: the
# first group is not judged.
sent=$("$maker" wav "$dir/a.wav" 15 10 0.05 0 0 16 21)
"$kesmo" --listen=k.monitor >"$dir/heard" 2>"$dir/err" &
listener=$!
pids+=($listener)
sleep 0.5
paplay --device=k "$dir/a.wav"
sleep 1
kill -INT $listener
set +e
wait $listener
status=$?
set -e
[ $status -eq 0 ] || fail "status $status after Ctrl+C"
heard=$(tr -s ' ' <"$dir/heard" | sed 's/^ //; s/ $//')
[ "${heard#* }" = "${sent#* }" ] || fail "sent '$sent', heard '$heard'"
grep -q "^kesmo: listening to k.monitor" "$dir/err" || fail "no listening message"
grep -q "^kesmo: a tone at 7[0-9][0-9] Hz" "$dir/err" || fail "no tone message"

# The sink goes away while Kesmo listens to it.
"$kesmo" --listen=k.monitor >/dev/null 2>"$dir/err" &
listener=$!
pids+=($listener)
sleep 0.5
pactl unload-module module-null-sink
for _ in $(seq 100); do kill -0 $listener 2>/dev/null || break; sleep 0.05; done
set +e
wait $listener
status=$?
set -e
[ $status -eq 1 ] || fail "status $status when the source went away"
grep -q "^kesmo: k.monitor went away" "$dir/err" || fail "message: $(cat "$dir/err")"
echo ok
