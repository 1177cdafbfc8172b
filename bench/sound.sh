#!/usr/bin/env bash
# Rows: speed of what is heard, element timing and tone latency, at 20 and
# 50 wpm (bench_sound: 60 s of "PARIS " through the sender, the signal
# hooks and the SDL speaker on its disk driver, the recording analysed).
set -uo pipefail
source "$(dirname "$0")/lib.sh"

seconds=60
speeds=(20 50)
if [ ! -x "$BENCH_BIN/bench_sound" ]; then
  for wpm in "${speeds[@]}"; do
    unmeasured "speed of what is heard, $wpm wpm" "bench_sound was not built (no SDL audio speaker yet)" "within 0.2%"
    unmeasured "element timing, $wpm wpm" "bench_sound was not built" "p99 at most 0.3 ms, max at most 1 ms"
    unmeasured "tone latency, $wpm wpm" "bench_sound was not built" "at most 15 ms, spread at most 0.5 ms"
  done
  exit 0
fi
# Both speeds at once: each is a process of its own with its own recording.
pids=()
for wpm in "${speeds[@]}"; do
  "$BENCH_BIN/bench_sound" "$wpm" "$seconds" "$BENCH_TMP/sound-$wpm.raw" >"$BENCH_TMP/sound-$wpm.rows" 2>"$BENCH_TMP/sound-$wpm.err" &
  pids+=($!)
done
rows="$BENCH_TMP/sound.rows"
: >"$rows"
for i in "${!speeds[@]}"; do
  wpm=${speeds[i]}
  if wait "${pids[i]}"; then
    cat "$BENCH_TMP/sound-$wpm.rows" >>"$rows"
    grep -v '^CRITICAL' "$BENCH_TMP/sound-$wpm.err" >&2
  else
    why=$(grep -v '^CRITICAL' "$BENCH_TMP/sound-$wpm.err" | tail -n 1)
    {
      unmeasured "speed of what is heard, $wpm wpm" "${why:-bench_sound failed}" "within 0.2%"
      unmeasured "element timing, $wpm wpm" "${why:-bench_sound failed}" "p99 at most 0.3 ms, max at most 1 ms"
      unmeasured "tone latency, $wpm wpm" "${why:-bench_sound failed}" "at most 15 ms, spread at most 0.5 ms"
    } >>"$rows"
  fi
done
# The rows of one target together.
for kind in "speed of what is heard" "element timing" "tone latency"; do grep -F "$kind" "$rows"; done

# Tone latency where users are: marks keyed into the speaker, played through
# a private sound server (bench_sound_server), from stamp to the sink.
server_row() {
  local server=$1 driver=$2 gap=$3 marks=$4 out
  local what="tone latency through $server ($driver), keys $gap ms apart"
  if [ ! -x "$BENCH_BIN/bench_sound_server" ]; then
    unmeasured "$what" "bench_sound_server was not built" "at most 30 ms incl. the server, marks within 0.5 ms"
    return
  fi
  if out=$("$BENCH_BIN/bench_sound_server" "$server" "$driver" "$gap" "$marks" 2>"$BENCH_TMP/server.err"); then
    echo "$out"
  else
    unmeasured "$what" "$(tail -n 1 "$BENCH_TMP/server.err")" "at most 30 ms incl. the server, marks within 0.5 ms"
  fi
}
server_row pulseaudio pulseaudio 350 40
server_row pulseaudio pulseaudio 1500 8
server_row pipewire pulseaudio 350 40
server_row pulseaudio alsa 350 40
