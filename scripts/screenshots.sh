#!/usr/bin/env bash
# Makes the README's screenshots of the window: Kesmo under Xvfb, driven by
# xte as a user would, each picture taken with xwd and made a small PNG with
# ImageMagick. Installs what it needs (scripts/deps.sh screenshots), builds
# Kesmo in build/ and writes docs/screenshots/*.png.
#
# Usage: scripts/screenshots.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh" screenshots >&2
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)" --target kesmo >&2
kesmo="$here/build/src/kesmo"
out="$here/docs/screenshots"
mkdir -p "$out"

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
read -r -t 15 number <"$work/display" || {
  echo "Xvfb did not start" >&2
  exit 1
}
export DISPLAY=":$number"

# A first start, as a new user has it: an empty folder and a home of its own,
# with a month of Practice copying in its history for the progress page
# (a session most days up to today, getting better and faster).
mkdir -p "$work/run" "$work/home/.local/share/kesmo"
python3 - "$work/home/.local/share/kesmo/HISTORY.DAT" <<'PY'
import sys, time
today = int(time.time()) // 86400
rows = []
for back in range(29, -1, -1):
    if back in (25, 17, 10, 4):
        continue
    i = 29 - back
    tries = 40 + i
    right = min(tries, tries * (62 + i) // 100)
    wpm = 15 + i // 4
    rows.append(f"{today - back} 68400 112 {3 + i // 8} {wpm} {wpm - 5 + i // 6} {tries} {right} {right} 600 0")
text = "Kesmo session history\r\n1\r\n0\r\n" + str(len(rows)) + "\r\n" + "".join(r + "\r\n" for r in rows) + "0\r\n0\r\n\x1a"
open(sys.argv[1], "w", newline="").write(text)
PY
cd "$work/run"
HOME="$work/home" SDL_AUDIODRIVER=dummy "$kesmo" --window >"$work/kesmo.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Kesmo"' && break
  sleep 0.1
done
window=$(xwininfo -root -tree | awk '/"Kesmo"/ {print $1; exit}')
[ -n "$window" ] || {
  echo "no Kesmo window" >&2
  exit 1
}

# shot NAME: the window as it is now, in at most 16 colours (the PC had 16).
shot() {
  sleep 1.2
  xwd -silent -id "$window" | convert xwd:- -colors 16 -strip "png8:$out/$1.png"
  echo "$out/$1.png" >&2
}
keys() { xte "$@"; sleep 0.4; }
alt() { keys "keydown Alt_L" "key $1" "keyup Alt_L"; }

sleep 1.5
shot welcome                 # the first start: the Welcome help
keys "key Escape"            # then the Mode menu opens by itself
shot mode_menu
keys "key Escape"            # Free keying: the help of the mode, then the screen
keys "key Escape"
alt g                        # five-letter code groups of the loadable characters
shot code_groups
keys "key F10"               # the code table
shot code_table
keys "key Escape"
keys "key Escape" "key c"    # Configure menu
shot configure_menu
keys "key b"                 # Band conditions
shot band_conditions
keys "key Escape"            # back to the Configure menu
keys "keydown Shift_L" "key Escape" "keyup Shift_L"  # every menu closed
keys "key F9"                # Mode, callsign Drill: a run, three answers in
keys "key d"
keys "key Return"
for answer in dl1abc k1abc ea8; do
  sleep 2
  keys "str $answer" "key Return"
done
shot callsign_drill
keys "key Escape"            # the run stopped: its message, the drill's page, the main screen
sleep 1
keys "key Escape"
sleep 1
keys "key Escape"
sleep 1
keys "key F10"               # the tables, Space to the last: the progress page
for _ in 1 2 3 4 5; do keys "key space"; done
shot progress                # the month's charts
keys "key Escape"
alt x
