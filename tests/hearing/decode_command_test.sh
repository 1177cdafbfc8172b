#!/usr/bin/env bash
# kesmo --decode as a user runs it: a generated recording copied, its times,
# and the exit status and message of a file that is no recording.
# Usage: decode_command_test.sh KESMO BENCH_HEARING
set -euo pipefail
kesmo=$1 maker=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" XDG_DATA_HOME="$dir/data"
mkdir -p "$HOME"
fail() { echo "FAIL: $*" >&2; exit 1; }

sent=$("$maker" wav "$dir/groups.wav" 20 3 0.1 0 0 20 4)
heard=$(env -u DISPLAY -u WAYLAND_DISPLAY "$kesmo" --decode "$dir/groups.wav" </dev/null)
[ "$heard" = "$sent" ] || fail "sent '$sent', heard '$heard'"
lines=$("$kesmo" --decode "$dir/groups.wav" --times | wc -l)
[ "$lines" -eq "$(tr -d ' ' <<<"$sent" | tr -d '\n' | wc -c)" ] || fail "--times gave $lines lines for '$sent'"

echo "not sound" >"$dir/notes.wav"
set +e
message=$("$kesmo" --decode "$dir/notes.wav" 2>&1 >/dev/null)
status=$?
set -e
[ $status -eq 2 ] || fail "status $status for a text file"
[ "$message" = "kesmo: cannot decode $dir/notes.wav: not a WAV file" ] || fail "message '$message'"
echo "ok"
