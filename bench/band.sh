#!/usr/bin/env bash
# Rows: the CPU the band adds with 8 stations, noise, QRN and QSB, and the
# sidetone's latency and mark lengths beside it (bench_band: 20 s of the
# sidetone alone, then 20 s of it with the band, through a private
# PulseAudio server whose sink's monitor is recorded).
set -uo pipefail
source "$(dirname "$0")/lib.sh"

seconds=20
cpu_what="band: 8 stations, noise, QRN and QSB"
side_what="sidetone beside the band"
if [ ! -x "$BENCH_BIN/bench_band" ]; then
  unmeasured "$cpu_what" "bench_band was not built" "at most 2%"
  unmeasured "$side_what" "bench_band was not built" "median latency within 0.5 ms of without, median length within 0.5 ms"
  exit 0
fi
if ! out=$("$BENCH_BIN/bench_band" "$seconds" 2>"$BENCH_TMP/band.err"); then
  why=$(tail -n 1 "$BENCH_TMP/band.err")
  unmeasured "$cpu_what" "${why:-bench_band failed}" "at most 2%"
  unmeasured "$side_what" "${why:-bench_band failed}" "median latency within 0.5 ms of without, median length within 0.5 ms"
  exit 0
fi
printf '%s\n' "$out"
