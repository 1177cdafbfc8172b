#!/usr/bin/env bash
# The kesmo program's command line where a user types it: --help and
# --version on standard output with exit status 0, with no display and no
# terminal; an unknown option refused with one line and status 2; --window
# and --terminal say what is missing when it is; a --text FILE that cannot
# be used is refused in one line with status 2.
#
# Usage: command_line_test.sh KESMO
set -u
kesmo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run ARGS...: no display, no terminal; status in $rc, output in out and err.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u KESMO_DISPLAY HOME="$work/home" "$kesmo" "$@" \
    </dev/null >"$work/out" 2>"$work/err"
  rc=$?
}

for help in --help -h; do
  run $help
  [ "$rc" = 0 ] || fail "$help: status $rc"
  grep -q "^Usage: kesmo \[OPTION\]... \[DATAFILE\]" "$work/out" || fail "$help: no usage line"
  grep -q "DATAFILE names the print work file" "$work/out" || fail "$help: the data file is not explained"
  grep -qF "$work/home/.config/kesmo" "$work/out" || fail "$help: the settings folder is not named"
  grep -q "^  --text FILE  start with FILE as the practice text" "$work/out" || fail "$help: --text is not explained"
  [ -s "$work/err" ] && fail "$help: wrote to standard error: $(cat "$work/err")"
done

run --version
[ "$rc" = 0 ] || fail "--version: status $rc"
grep -qE "^kesmo [0-9]+\.[0-9]+" "$work/out" || fail "--version: '$(cat "$work/out")'"
[ "$(wc -l <"$work/out")" = 1 ] || fail "--version: more than one line"

for bad in --frob -x "--window=1" "one two"; do
  # shellcheck disable=SC2086
  run $bad
  [ "$rc" = 2 ] || fail "$bad: status $rc"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$bad: not one line: $(cat "$work/err")"
  grep -q "^kesmo: " "$work/err" || fail "$bad: '$(cat "$work/err")'"
  [ -s "$work/out" ] && fail "$bad: wrote to standard output"
done

# --text: what cannot be used is refused in one line, before any display.
mkdir -p "$work/texts/lessons"
printf 'CQ CQ DE KESMO\r\n' >"$work/texts/first.txt"
: >"$work/texts/empty.txt"
printf '\177ELF\002\001\001\000\000\000\000\000\000\000\000\000' >"$work/texts/program"
cd "$work/texts" || exit 1
while IFS='|' read -r args says; do
  # shellcheck disable=SC2086
  run $args
  [ "$rc" = 2 ] || fail "$args: status $rc"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$args: not one line: $(cat "$work/err")"
  grep -qF "kesmo: $says" "$work/err" || fail "$args: '$(cat "$work/err")', not '$says'"
  [ -s "$work/out" ] && fail "$args: wrote to standard output"
done <<'CASES'
--text|--text needs the name of a practice text file
--text missing.txt|--text: Cannot read missing.txt: No such file or directory
--text=lessons|--text: Cannot read lessons: Is a directory
--text empty.txt|--text: Cannot use empty.txt: the file is empty
--text program|--text: Cannot use program: not a text file
CASES
# A text it can use gets as far as what is missing here.
run --text first.txt
[ "$rc" = 2 ] && grep -q "needs a display or a terminal" "$work/err" || fail "--text first.txt: $rc $(cat "$work/err")"
cd - >/dev/null || exit 1

run --terminal
[ "$rc" = 2 ] && grep -q "needs a terminal" "$work/err" || fail "--terminal without a terminal: $rc $(cat "$work/err")"
run --window
[ "$rc" = 2 ] && grep -q "cannot open a window" "$work/err" || fail "--window without a display: $rc $(cat "$work/err")"
# A display named but not there: the one line says why.
env -u WAYLAND_DISPLAY -u KESMO_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9876 HOME="$work/home" "$kesmo" --window \
  </dev/null >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" = 2 ] && grep -qE "^kesmo: cannot open a window: .+" "$work/err" \
  || fail "--window with no X server: $rc $(cat "$work/err")"
# The command line wins over KESMO_DISPLAY, even a wrong one.
KESMO_DISPLAY=nonsense run --version
[ "$rc" = 0 ] || fail "--version with KESMO_DISPLAY=nonsense: status $rc"
[ -e "$work/home" ] && fail "the home was written to"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "command line checks passed"
