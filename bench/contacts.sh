#!/usr/bin/env bash
# Rows: contacts. A CQ keyed on Right Shift in each keying style at 15, 20
# and 30 wpm, run in kesmo-sim: how soon after the learner's last element
# the station's first mark comes on the band, and its dit against the
# learner's keyed dits. Then keyed reports and exchanges read by the
# station (bench_contacts understood), and the CPU of a pileup of 8 callers
# on the band, the terminal in tmux with a private PulseAudio server.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

delay_what="contacts: a keyed CQ answered, from the last element to the answer's first mark"
delay_target="at most 1.5 s"
speed_what="contacts: the answer's speed against the learner's keyed dits"
speed_target="within 10%"
if [ ! -x "$BENCH_BIN/bench_contacts" ] || [ ! -x "$KESMO_SIM" ]; then
  unmeasured "$delay_what" "bench_contacts or kesmo-sim was not built" "$delay_target"
  unmeasured "$speed_what" "bench_contacts or kesmo-sim was not built" "$speed_target"
  exit 0
fi

work="$BENCH_TMP/contacts"
mkdir -p "$work"
printf 'Kesmo own station\r\n1\r\nW1AW\r\nJOHN\r\nMA\r\n\x1a' >"$work/MYCALL.CFG"
runs=0
worst_delay=0
worst_speed=0
failed=""
for style in standard heavy short farnsworth; do
  for wpm in 15 20 30; do
    "$BENCH_BIN/bench_contacts" script "$style" "$wpm" "$wpm" >"$work/cq.kss" || { failed="$failed $style/$wpm"; continue; }
    rm -f "$work"/*.BAK "$work"/KESMO.ADI
    if ! (cd "$work" && "$KESMO_SIM" cq.kss >out.txt 2>&1); then
      failed="$failed $style/$wpm"
      continue
    fi
    # The learner's marks are the tone's; the station's are on the band.
    read -r delay keyed station <<<"$(awk '
      / tone on / { on = $1 }
      / tone off/ { last = $1; if (on != "") { m[++n] = $1 - on; on = "" } }
      / band [0-9] on / { if (!first) first = $1; bon[$3] = $1 }
      / band [0-9] off/ { if (bon[$3] != "") { b[++k] = $1 - bon[$3]; bon[$3] = "" } }
      END {
        if (!first || !n || !k) { print "none"; exit }
        lo = m[1]; for (i = 1; i <= n; i++) if (m[i] < lo) lo = m[i]
        s = 0; c = 0; for (i = 1; i <= n; i++) if (m[i] < 2 * lo) { s += m[i]; c++ }
        blo = b[1]; for (i = 1; i <= k; i++) if (b[i] < blo) blo = b[i]
        bs = 0; bc = 0; for (i = 1; i <= k; i++) if (b[i] < 2 * blo) { bs += b[i]; bc++ }
        printf "%.3f %.1f %.1f\n", (first - last) / 1193180, 1.2 * 1193180 / (s / c), 1.2 * 1193180 / (bs / bc)
      }' "$work/out.txt")"
    if [ "$delay" = none ] || [ -z "$station" ]; then
      failed="$failed $style/$wpm"
      continue
    fi
    runs=$((runs + 1))
    error=$(awk -v a="$station" -v b="$keyed" 'BEGIN { e = (a - b) / b * 100; if (e < 0) e = -e; printf "%.1f", e }')
    say "contacts: $style at $wpm wpm: keyed ${keyed} wpm, answered after ${delay} s at ${station} wpm (${error}% off)"
    worst_delay=$(awk -v a="$delay" -v b="$worst_delay" 'BEGIN { print (a > b) ? a : b }')
    worst_speed=$(awk -v a="$error" -v b="$worst_speed" 'BEGIN { print (a > b) ? a : b }')
  done
done
if [ "$runs" -eq 0 ]; then
  unmeasured "$delay_what" "no CQ was answered${failed:+ (failed:$failed)}" "$delay_target"
  unmeasured "$speed_what" "no CQ was answered" "$speed_target"
else
  verdict=$(verdict_at_most "$worst_delay" 1.5)
  [ -n "$failed" ] && verdict=missed
  row "$delay_what" "at most ${worst_delay} s in $runs CQs, 4 styles at 15-30 wpm${failed:+; unanswered:$failed}" \
    "$delay_target" "$verdict"
  verdict=$(verdict_at_most "$worst_speed" 10)
  [ -n "$failed" ] && verdict=missed
  row "$speed_what" "at most ${worst_speed}% off in $runs CQs" "$speed_target" "$verdict"
fi

what="contacts: keyed reports and contest exchanges the station understood, 20 wpm, 10% jitter"
target="at least 98 in 100 in each style"
if ! table=$("$BENCH_BIN/bench_contacts" understood 100); then
  unmeasured "$what" "bench_contacts failed" "$target"
else
  worst=$(awk -F'\t' 'NR == 1 || $2 < w { w = $2 } END { print w }' <<<"$table")
  figures=$(awk -F'\t' '{ printf "%s%s %d/%d", (NR > 1 ? ", " : ""), $1, $2, $3 }' <<<"$table")
  verdict=missed
  [ "${worst:-0}" -ge 98 ] && verdict=met
  row "$what" "$figures" "$target" "$verdict"
fi

# A pileup at activity 8 on the band, in the band's conditions: the learner
# calls CQ TEST every 4 s and no one is worked, so 1 to 8 callers answer
# each time and those not worked call again.
what="CPU, a pileup at activity 8 (1-8 callers at once, CQ TEST every 4 s) on the band, terminal (tmux), 20 s"
target="at most 3%"
why=""
[ -x "$KESMO" ] || why="the program $KESMO is not built yet"
if [ -z "$why" ] && ! start_pulse; then why="no PulseAudio server"; fi
if [ -n "$why" ]; then
  unmeasured "$what" "$why" "$target"
  exit 0
fi
if ! dir=$(config_dir idle); then
  unmeasured "$what" "the settings 'idle' could not be made with kesmo-sim" "$target"
  exit 0
fi
# The call is known: it lives in the config folder of the home the sound server's words give.
mkdir -p "$BENCH_TMP/pulse/home/.config/kesmo"
cp "$work/MYCALL.CFG" "$BENCH_TMP/pulse/home/.config/kesmo/"
if ! start_in_tmux "$dir" env KESMO_DISPLAY=terminal SDL_AUDIODRIVER=pulseaudio "${BENCH_PULSE_ENV[@]}" "$KESMO"; then
  unmeasured "$what" "tmux did not start" "$target"
  exit 0
fi
pid=$TMUX_PID
keys() { "${BENCH_TMUX[@]}" send-keys -t "$TMUX_SESSION" "$@"; sleep 0.3; }
sleep 2
keys Escape; keys m; keys u
for _ in 1 2 3 4; do keys F4; done
( for _ in 1 2 3 4 5 6 7; do "${BENCH_TMUX[@]}" send-keys -t "$TMUX_SESSION" Enter; sleep 4; done ) &
feeder=$!
BENCH_CLEANUP+=("kill $feeder")
sleep 3
CPU_THREADS=""
if ! cpu_percent "$pid" 20 >"$BENCH_TMP/pileup-cpu"; then
  unmeasured "$what" "the program ended during the measurement" "$target"
  exit 0
fi
percent=$(cat "$BENCH_TMP/pileup-cpu")
screen=$("${BENCH_TMUX[@]}" capture-pane -p -t "$TMUX_SESSION")
callers=$(grep -E '^ [A-Z0-9/]+: [A-Z0-9/]+' <<<"$screen" | grep -v '^ W1AW:' | cut -d: -f1 | sort -u | wc -l)
say "$what: ${CPU_THREADS:-no thread above 0.1%}; $callers callers on the screen at the end"
if ! grep -q 'pileUp contest' <<<"$screen"; then
  unmeasured "$what" "the pileup did not start" "$target"
  exit 0
fi
row "$what" "$percent% of one core" "$target" "$(verdict_at_most "$percent" 3)"
