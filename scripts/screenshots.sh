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

# A first start, as a new user has it: an empty folder and a home of its own.
mkdir -p "$work/run" "$work/home"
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
keys "key Escape" "key Escape" "key Escape"
alt x
