#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary prefix puts each
# file where a Debian system looks for it (the desktop entry and the
# AppStream metadata valid where their checkers are installed); started from
# another folder in a terminal (tmux), the installed kesmo finds its help
# there, keeps its settings in the home's config folder, and finds them again
# from a third folder.
#
# Usage: install_test.sh BUILD-DIR
set -u
build=$(realpath "$1")
here=$(cd "$(dirname "$0")/../.." && pwd)

. "$here/tests/term/tmux_lib.sh"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  echo "FAIL: cmake --install"
  cat "$work/install.log"
  exit 1
}
for file in bin/kesmo share/kesmo/KESMO.HLP share/kesmo/KESMO.SCR share/man/man1/kesmo.1.gz \
  share/applications/org.kesmo.Kesmo.desktop share/metainfo/org.kesmo.Kesmo.metainfo.xml \
  share/icons/hicolor/scalable/apps/kesmo.svg; do
  [ -s "$prefix/$file" ] || fail "not installed: $file"
done
zcat "$prefix/share/man/man1/kesmo.1.gz" | grep -q '^\.TH KESMO 1' || fail "the man page is not kesmo(1)"
if command -v man >/dev/null; then
  MANPAGER=cat MANWIDTH=80 man -l "$prefix/share/man/man1/kesmo.1.gz" 2>&1 | grep -q "DATAFILE" ||
    fail "man does not show the page"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/org.kesmo.Kesmo.desktop" >"$work/desktop.log" 2>&1 ||
    fail "desktop entry: $(cat "$work/desktop.log")"
else
  echo "NOTE: desktop-file-validate is not installed (package desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.kesmo.Kesmo.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    fail "AppStream metadata: $(cat "$work/appstream.log")"
else
  echo "NOTE: appstreamcli is not installed (package appstream)"
fi

# The installed program alone: nothing of the build tree on PATH, a home of
# its own, no display (a sanitized build keeps its options).
mkdir -p "$work/home" "$work/first" "$work/second"
cat >"$work/run.sh" <<RUN
#!/bin/sh
cd "\$1" || exit 1
env -i PATH=/usr/bin:/bin HOME="$work/home" TERM=tmux-256color LANG=C.UTF-8 \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
  "$prefix/bin/kesmo"
echo \$? >"\$1/rc"
exec sleep 600
RUN
chmod +x "$work/run.sh"

# to_legend NAME: Esc until the main screen's legend shows.
to_legend() {
  for _ in $(seq 10); do
    screen_of "$1" | grep -q "F1Help" && return 0
    t send-keys -t "$1" Escape
    sleep 0.5
  done
  return 1
}
# finished NAME: the exit status once the program ended.
finished() {
  for _ in $(seq 300); do
    [ -s "$work/$1/rc" ] && break
    sleep 0.1
  done
  cat "$work/$1/rc" 2>/dev/null || echo none
}

t new-session -d -s first -x 80 -y 25 "$work/run.sh $work/first"
wait_screen first "Welcome to Kesmo" || fail "first start: no Welcome help: $(screen_of first)"
to_legend first || fail "first start: no legend"
screen_of first | grep -q "15wpm" || fail "first start: not at 15 wpm"
t send-keys -t first F4
sleep 0.3
wait_screen first "16wpm" || fail "F4 did not give 16 wpm"
t send-keys -t first M-x
[ "$(finished first)" = 0 ] || fail "Alt+X: exit status $(finished first)"
[ -s "$work/home/.config/kesmo/KESMO.CFG" ] || fail "no KESMO.CFG in the home's config folder"
leftover=$(cd "$work/first" && ls | grep -v '^rc$')
[ -z "$leftover" ] && [ ! -e "$work/home/KESMO.CFG" ] || fail "files left in the start folder: $leftover"

t new-session -d -s second -x 80 -y 25 "$work/run.sh $work/second"
to_legend second || fail "second start: no legend: $(screen_of second)"
screen_of second | grep -q "16wpm" || fail "second start from another folder: the speed was not kept"
screen_of second | grep -q "Welcome to Kesmo" && fail "second start: the first-start help again"
t send-keys -t second C-c
[ "$(finished second)" = 0 ] || fail "Ctrl+C: exit status $(finished second)"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "install checks passed"
