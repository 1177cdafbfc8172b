#!/usr/bin/env bash
# A new user's first start: a fresh clone of the repository, its start
# command run in an 80x25 terminal (tmux) with no display, until Kesmo shows
# its Welcome help; then Esc leads to the main screen and Ctrl+C leaves. The clone builds from nothing, so
# this takes a few minutes; .ci/run runs it once.
#
# Usage: tests/start/fresh_clone_test.sh [REPOSITORY]   (default: this one)
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
repo=${1:-$here}

. "$here/tests/term/tmux_lib.sh"

git clone --quiet "$repo" "$work/clone" || {
  echo "FAIL: cannot clone $repo"
  exit 1
}
# The user's home is the work folder, so that nothing reaches the real one.
mkdir -p "$work/home"
cat >"$work/run.sh" <<RUN
#!/bin/sh
cd "$work/clone" || exit 1
env -u DISPLAY -u WAYLAND_DISPLAY -u KESMO_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME \\
  HOME="$work/home" scripts/start.sh 2>"$work/start.log"
echo \$? >"$work/rc"
exec sleep 600
RUN
chmod +x "$work/run.sh"
t new-session -d -s fresh -x 80 -y 25 "$work/run.sh"

# The build comes first: up to 20 minutes on a busy machine.
shown=no
for _ in $(seq 2400); do
  screen=$(t capture-pane -p -t fresh)
  if echo "$screen" | grep -qF "Welcome to Kesmo"; then
    shown=yes
    break
  fi
  echo "$screen" | grep -q "you'll need the file" && break
  [ -e "$work/rc" ] && break
  sleep 0.5
done
screen=$(t capture-pane -p -t fresh)
if [ "$shown" != yes ]; then
  echo "FAIL: the start command showed no Welcome help"
  echo "--- screen:"
  echo "$screen"
  echo "--- the start command's messages (last lines):"
  tail -n 30 "$work/start.log" 2>/dev/null
  exit 1
fi
echo "$screen" | grep -q "you'll need the file" && fail "the help file is missing"

# Esc leaves the help, and then the Mode menu that the first start opens.
for _ in $(seq 10); do
  t capture-pane -p -t fresh | grep -q "F1Help" && break
  t send-keys -t fresh Escape
  sleep 0.5
done
t capture-pane -p -t fresh | grep -q "F1Help" || fail "no legend after leaving the help"
t send-keys -t fresh C-c
for _ in $(seq 100); do
  [ -e "$work/rc" ] && break
  sleep 0.1
done
if [ ! -e "$work/rc" ]; then
  fail "Ctrl+C did not end Kesmo"
elif [ "$(cat "$work/rc")" != 0 ]; then
  fail "exit status $(cat "$work/rc") after Ctrl+C"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "fresh clone: the start command showed the Welcome help"
