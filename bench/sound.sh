#!/usr/bin/env bash
# Rows: speed of what is heard, element timing and tone latency, at 20 and
# 50 wpm (bench_sound: 60 s of "PARIS " through the sender, the signal
# hooks and the SDL speaker on its disk driver, the recording analysed);
# once on the machine as it is, once with every core kept busy by processes
# of the benchmark's own.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

seconds=60
speeds=(20 50)
SPEED_TARGET="within 0.2%"
ELEMENT_TARGET="p99 at most 0.05 ms, max at most 0.1 ms"
LATENCY_TARGET="at most 15 ms, spread at most 0.1 ms"

# The rows of both speeds; SUFFIX ends the name of each ("" or ", ...").
unmeasured_rows() {
  local wpm=$1 why=$2 suffix=$3
  unmeasured "speed of what is heard, $wpm wpm$suffix" "$why" "$SPEED_TARGET"
  unmeasured "element timing, $wpm wpm$suffix" "$why" "$ELEMENT_TARGET"
  unmeasured "tone latency, $wpm wpm$suffix" "$why" "$LATENCY_TARGET"
}

sound_rows() {
  local suffix=$1 tag=$2 wpm i
  if [ ! -x "$BENCH_BIN/bench_sound" ]; then
    for wpm in "${speeds[@]}"; do unmeasured_rows "$wpm" "bench_sound was not built (no SDL audio speaker yet)" "$suffix"; done
    return
  fi
  # Both speeds at once: each is a process of its own with its own recording.
  local pids=()
  for wpm in "${speeds[@]}"; do
    "$BENCH_BIN/bench_sound" "$wpm" "$seconds" "$BENCH_TMP/sound-$tag-$wpm.raw" >"$BENCH_TMP/sound-$tag-$wpm.rows" \
      2>"$BENCH_TMP/sound-$tag-$wpm.err" &
    pids+=($!)
  done
  local rows="$BENCH_TMP/sound-$tag.rows"
  : >"$rows"
  for i in "${!speeds[@]}"; do
    wpm=${speeds[i]}
    if wait "${pids[i]}"; then
      # The suffix goes at the end of each row's name (its first field).
      awk -F '\t' -v OFS='\t' -v s="$suffix" '{ $1 = $1 s; print }' "$BENCH_TMP/sound-$tag-$wpm.rows" >>"$rows"
      grep -v '^CRITICAL' "$BENCH_TMP/sound-$tag-$wpm.err" | sed "s/^sound \([0-9]*\) wpm:/sound \1 wpm$suffix:/" >&2
    else
      why=$(grep -v '^CRITICAL' "$BENCH_TMP/sound-$tag-$wpm.err" | tail -n 1)
      unmeasured_rows "$wpm" "${why:-bench_sound failed}" "$suffix" >>"$rows"
    fi
  done
  # The rows of one target together.
  local kind
  for kind in "speed of what is heard" "element timing" "tone latency"; do grep -F "$kind" "$rows"; done
}

sound_rows "" quiet
# Every core busy: one spinning process per core, at the same priority as
# the program, as a build would be.
busy=()
for ((i = 0; i < $(nproc); i++)); do
  bash -c 'while :; do :; done' &
  busy+=($!)
done
BENCH_CLEANUP+=("kill ${busy[*]}")
sound_rows ", every core busy" busy
kill "${busy[@]}" 2>/dev/null
wait "${busy[@]}" 2>/dev/null

# Tone latency where users are: marks keyed into the speaker, played through
# a private sound server (bench_sound_server), from stamp to the sink.
# Keys GAP ms apart, each MARK ms long (80 unless given).
server_row() {
  local server=$1 driver=$2 gap=$3 marks=$4 mark=${5:-80} out
  local what="tone latency through $server ($driver), keys $gap ms apart"
  # Kesmo's own stream (libpulse) within 10 ms; SDL's drivers keep buffers
  # of their own.
  local target="at most 30 ms incl. the server, marks within 0.5 ms"
  [ "$driver" = pulseaudio ] && target="at most 10 ms incl. the server, marks within 0.5 ms"
  if [ ! -x "$BENCH_BIN/bench_sound_server" ]; then
    unmeasured "$what" "bench_sound_server was not built" "$target"
    return
  fi
  if out=$("$BENCH_BIN/bench_sound_server" "$server" "$driver" "$gap" "$marks" "$mark" 2>"$BENCH_TMP/server.err"); then
    echo "$out"
  else
    unmeasured "$what" "$(tail -n 1 "$BENCH_TMP/server.err")" "$target"
  fi
}
server_row pulseaudio pulseaudio 350 40
server_row pulseaudio pulseaudio 1500 8
# Continuous keying: dits of 60 ms with gaps as long, for 10 s.
server_row pulseaudio pulseaudio 120 80 60
server_row pipewire pulseaudio 350 40
server_row pipewire pulseaudio 120 80 60
server_row pulseaudio alsa 350 40
exit 0
