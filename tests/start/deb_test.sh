#!/usr/bin/env bash
# The Debian package: made with CPack from a build folder, installed with
# dpkg -i, run from the system's PATH, removed with dpkg -r, leaving no file
# of its own behind. Changes the system, so it needs root and a machine
# where kesmo is not installed otherwise; skips (77) when it has neither.
# .ci/run runs it once.
#
# Usage: tests/start/deb_test.sh BUILD-DIR
set -u
build=$(realpath "$1")
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a package needs root"
  exit 77
fi
for tool in dpkg cpack; do
  command -v "$tool" >/dev/null || {
    echo "SKIP: $tool is not installed"
    exit 77
  }
done
# One package test at a time on a machine.
exec 9>/tmp/kesmo-deb-test.lock
flock 9
if dpkg -s kesmo >/dev/null 2>&1; then
  echo "SKIP: a kesmo package is installed already; it is left alone"
  exit 77
fi

work=$(mktemp -d)
installed=no
cleanup() {
  [ "$installed" = yes ] && dpkg -r kesmo >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# dpkg ARGS...: waits for another package tool that holds the lock.
run_dpkg() {
  for _ in $(seq 60); do
    dpkg "$@" >"$work/dpkg.log" 2>&1 && return 0
    grep -q "lock" "$work/dpkg.log" || return 1
    sleep 2
  done
  return 1
}

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package") >"$work/cpack.log" 2>&1 || {
  echo "FAIL: cpack"
  tail -20 "$work/cpack.log"
  exit 1
}
deb=$(ls "$work"/package/kesmo_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || {
  echo "FAIL: no package made"
  exit 1
}
dpkg-deb -f "$deb" Depends | grep -q unifont || fail "the package does not depend on unifont"
files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' | grep -v '/$')

# The package's dependencies are what the build needs too, so they are there.
if run_dpkg -i "$deb"; then
  installed=yes
else
  fail "dpkg -i: $(cat "$work/dpkg.log")"
fi
if [ "$installed" = yes ]; then
  for file in /usr/bin/kesmo /usr/share/kesmo/KESMO.HLP /usr/share/kesmo/KESMO.SCR /usr/share/man/man1/kesmo.1.gz \
    /usr/share/applications/org.kesmo.Kesmo.desktop /usr/share/metainfo/org.kesmo.Kesmo.metainfo.xml; do
    [ -s "$file" ] || fail "not installed: $file"
  done
  out=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY kesmo --version </dev/null 2>&1) || fail "kesmo --version: $out"
  echo "$out" | grep -q "^kesmo " || fail "kesmo --version: '$out'"
  if run_dpkg -r kesmo; then
    installed=no
  else
    fail "dpkg -r: $(cat "$work/dpkg.log")"
  fi
  dpkg -s kesmo >/dev/null 2>&1 && fail "still listed as installed after dpkg -r"
  for file in $files; do
    [ -e "$file" ] && fail "left behind after dpkg -r: $file"
  done
  [ -e /usr/share/kesmo ] && fail "left behind after dpkg -r: /usr/share/kesmo"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "Debian package: installed, ran and removed cleanly"
