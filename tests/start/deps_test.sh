#!/usr/bin/env bash
# The set-up script on a machine where packages are missing and the user is
# neither root nor has sudo: it prints the one apt-get install line it needs
# and stops with status 1, before trying anything. A stand-in dpkg-query
# reports every package missing and a stand-in id a user's id; PATH holds
# nothing else.
#
# Usage: tests/start/deps_test.sh
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
# apt-get is there, as on any Debian system; sudo is not.
printf '#!/bin/sh\necho called >>"%s/apt-get.called"\n' "$work" >"$work/bin/apt-get"
chmod +x "$work"/bin/*
ln -s "$(command -v grep)" "$work/bin/grep"

for mode in build test; do
  env -i PATH="$work/bin" /bin/bash "$here/scripts/deps.sh" $mode >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" = 1 ] || fail "$mode: status $rc"
  lines=$(grep -c "apt-get install" "$work/err")
  [ "$lines" = 1 ] || fail "$mode: $lines apt-get install lines: $(cat "$work/err")"
  grep -q "^    apt-get install -y --no-install-recommends cmake g++ .*unifont" "$work/err" ||
    fail "$mode: the install line: $(cat "$work/err")"
  grep -q "sudo is not available" "$work/err" || fail "$mode: no reason given: $(cat "$work/err")"
  [ -e "$work/apt-get.called" ] && fail "$mode: apt-get was run"
done
grep -q "googletest" "$work/err" || fail "test: the test packages are not named"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "set-up without root: checks passed"
