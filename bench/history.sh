#!/usr/bin/env bash
# Rows: the session history at its bounds (3,000 sessions, 4,000 day sums,
# 104 weeks of 40 characters, 40 characters' answer times): its size, and
# the time `kesmo --export-stats` takes to read it (with COUNTS.DAT) and
# write the CSV (the median of ten runs; the page reads the same file once,
# at start).
set -uo pipefail
source "$(dirname "$0")/lib.sh"

what_size="session history at its bounds: HISTORY.DAT's size"
what_time="session history at its bounds: read and exported as CSV"
size_target="at most 512 KB"
time_target="at most 100 ms"
if [ ! -x "$KESMO" ]; then
  unmeasured "$what_size" "the program $KESMO is not built yet" "$size_target"
  unmeasured "$what_time" "the program $KESMO is not built yet" "$time_target"
  exit 0
fi
home="$BENCH_TMP/history"
mkdir -p "$home/.local/share/kesmo"
python3 - "$home/.local/share/kesmo/HISTORY.DAT" <<'PY'
import sys
chars = "ETIANMSURWDKGOHVFLPJBXCYZQ0123456789.,?/"
today = 20822
out = ["Kesmo session history", "1", "; days", "4000"]
for d in range(4000):
    out.append(f"{today - 92 - 4000 + d} 2 112 {1 + d % 40} 20 15 400 360 380 1800 0")
out += ["; sessions", "3000"]
for s in range(3000):
    out.append(f"{today - 91 + s * 91 // 3000} {s * 17 % 86400} 112 {1 + s % 40} 20 15 120 100 110 600 0")
out += ["; times", str(len(chars))]
for c in chars:
    out.append(f"{ord(c)} 32  " + " ".join(str(200 + i * 7) for i in range(32)))
out += ["; weeks", "104"]
for w in range(104):
    monday = today - 7 * (103 - w)
    out.append(f"{monday} {len(chars)} " + " ".join(f" {ord(c)} 50 41" for c in chars))
open(sys.argv[1], "w", newline="").write("\r\n".join(out) + "\r\n\x1a")
PY
bytes=$(stat -c %s "$home/.local/share/kesmo/HISTORY.DAT")
kb=$(( (bytes + 1023) / 1024 ))
row "$what_size" "$kb KB" "$size_target" "$(verdict_at_most "$kb" 512)"

times=()
for _ in $(seq 11); do
  start=$(date +%s%N)
  if ! env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" "$KESMO" --export-stats "$home/out.csv" </dev/null >/dev/null 2>"$home/err"; then
    unmeasured "$what_time" "kesmo --export-stats failed: $(head -n 1 "$home/err")" "$time_target"
    exit 0
  fi
  times+=($(( ($(date +%s%N) - start) / 1000000 )))
done
# The first run warms the caches and is left out.
median=$(printf '%s\n' "${times[@]:1}" | sort -n | sed -n 5p)
max=$(printf '%s\n' "${times[@]:1}" | sort -n | tail -n 1)
rows=$(wc -l <"$home/out.csv")
row "$what_time" "median $median ms, max $max ms ($rows CSV rows, 10 runs)" "$time_target" "$(verdict_at_most "$median" 100)"
