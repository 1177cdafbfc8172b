#!/usr/bin/env bash
# Rows: hearing. Generated recordings (random groups, receiver-like noise at
# an SNR in 2500 Hz, jitter, Rayleigh fading, drift) copied by kesmo --decode
# and by multimon-ng's MORSE_CW from the same files; the sweep's table goes
# under the main table.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

gen="$BENCH_BIN/bench_hearing"
if [ ! -x "$gen" ] || [ ! -x "$KESMO" ]; then
  unmeasured "hearing: error rate at -12 dB, 20 wpm" "bench_hearing or kesmo was not built" "at most 2%"
  exit 0
fi
have_multimon=0
command -v multimon-ng >/dev/null && command -v sox >/dev/null && have_multimon=1

# cer SENT HEARD: the character error rate in percent, blanks left out.
cer() {
  python3 - "$1" "$2" <<'PY'
import sys
a = sys.argv[1].replace(" ", ""); b = sys.argv[2].replace(" ", "")
prev = list(range(len(b) + 1))
for i, x in enumerate(a, 1):
    cur = [i]
    for j, y in enumerate(b, 1):
        cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x != y)))
    prev = cur
print("%.1f" % (100.0 * prev[-1] / max(len(a), 1)))
PY
}

# measure WPM SNR JITTER FADING DRIFT: "kesmo% multimon%" on one 60 s file.
measure() {
  local wav="$BENCH_TMP/air.wav" sent heard mm="-"
  sent=$("$gen" wav "$wav" "$1" "$2" "$3" "$4" "$5" 60 1) || return 1
  heard=$("$KESMO" --decode "$wav" 2>/dev/null)
  if [ $have_multimon -eq 1 ]; then
    sox "$wav" -t raw -r 22050 -e signed -b 16 -c 1 "$BENCH_TMP/air.raw" 2>/dev/null
    local m
    m=$(timeout 60 multimon-ng -q -a MORSE_CW -t raw "$BENCH_TMP/air.raw" 2>/dev/null | tr -d '\n' | sed 's/<[^>]*>/*/g')
    mm=$(cer "$sent" "$m")
  fi
  echo "$(cer "$sent" "$heard") $mm"
}

say "Hearing: character error rate, Kesmo / multimon-ng MORSE_CW (%), 60 s of random groups each"
say "| SNR (2500 Hz) | jitter | 12 wpm | 20 wpm | 30 wpm | 40 wpm |"
say "|---|---|---|---|---|---|"
declare -A table
for jitter in 0 0.1 0.2; do
  for snr in 10 3 0 -3 -6 -8 -10 -12 -14 -16; do
    line="| $snr dB | $(awk -v j=$jitter 'BEGIN { printf "%d%%", j * 100 }') |"
    for wpm in 12 20 30 40; do
      if [ "$jitter" = 0.2 ] && [ $wpm -ne 20 ]; then line="$line |"; continue; fi
      got=$(measure $wpm $snr $jitter 0 0) || got="- -"
      table[$wpm,$snr,$jitter]=${got%% *}
      line="$line ${got% *} / ${got#* } |"
    done
    say "$line"
  done
done
qsb=$(measure 20 0 0 0.2 0)
drift=$(measure 20 0 0 0 30)
say "| 0 dB, QSB 0.2 Hz | 0% | | ${qsb% *} / ${qsb#* } | | |"
say "| 0 dB, drift 30 Hz/min | 0% | | ${drift% *} / ${drift#* } | | |"
say "fldigi: not run here (it needs a person at its window); its published figure is below 2% at -10 dB in 3 kHz, 20 wpm."
say ""

v=${table[20,-12,0]}
row "hearing: error rate at -12 dB, 20 wpm, no jitter" "$v%" "at most 2%" "$(verdict_at_most "$v" 2)"
worst=0
for wpm in 12 20 30 40; do
  worst=$(awk -v a="$worst" -v b="${table[$wpm,-10,0.1]}" 'BEGIN { print (b + 0 > a + 0) ? b : a }')
done
row "hearing: error rate at -10 dB, 12-40 wpm, 10% jitter (worst)" "$worst%" "at most 2%" "$(verdict_at_most "$worst" 2)"
q=${qsb% *}
row "hearing: error rate at 0 dB with QSB (0.2 Hz Rayleigh)" "$q%" "at most 5%" "$(verdict_at_most "$q" 5)"

chars=0
for snr in 20 0 -20; do
  "$gen" wav "$BENCH_TMP/noise.wav" 20 $snr 0 0 0 60 $((snr + 30)) noise >/dev/null
  n=$("$KESMO" --decode "$BENCH_TMP/noise.wav" 2>/dev/null | tr -d ' \n' | wc -c)
  chars=$((chars + n))
done
row "hearing: characters from 60 s of noise alone (3 levels)" "$chars" "none" "$([ "$chars" -eq 0 ] && echo met || echo missed)"

read -r mean worst_edge <<<"$("$gen" edges)"
row "hearing: edge times at +10 dB against the key's (mean, worst)" "${mean} ms, ${worst_edge} ms" "within 2 ms" \
  "$(verdict_at_most "$worst_edge" 2)"
share=$("$gen" cpu)
row "hearing: decoding's share of one core (8 kHz sound)" "${share}%" "at most 2%" "$(verdict_at_most "$share" 2)"
