#!/usr/bin/env bash
# Cases that skip as root, whose reads and writes no permission stops: run
# as root, this runs each again as nobody, in a scratch folder of its own,
# and fails unless it ran and passed there. Run as any other user, the
# cases have already run in the suite: skipped with a message.
#
# Usage: unprivileged_test.sh TEST_BINARY CASE [TEST_BINARY CASE]...
set -euo pipefail
[ $# -ge 2 ] && [ $(($# % 2)) = 0 ] || { echo "usage: $0 TEST_BINARY CASE [TEST_BINARY CASE]..." >&2; exit 2; }
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: not root; these cases run unprivileged in the suite itself"
  exit 0
fi
user=nobody
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
fi
uid=$(id -u "$user")
gid=$(id -g "$user")
if command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
else
  as_user=(runuser -u "$user" --)
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"

while [ $# -gt 0 ]; do
  binary=$(realpath "$1")
  case_name=$2
  shift 2
  # The build tree may lie in a folder only root can enter: nobody runs a copy.
  rm -rf "$scratch/tmp"
  mkdir "$scratch/tmp"
  chown "$uid:$gid" "$scratch/tmp"
  install -m 755 "$binary" "$scratch/test"
  output=$(cd "$scratch/tmp" && TMPDIR="$scratch/tmp" HOME="$scratch/tmp" "${as_user[@]}" \
    "$scratch/test" --gtest_filter="$case_name" 2>&1) || {
    echo "$output"
    echo "FAIL: $case_name as $user"
    exit 1
  }
  echo "$output" | tail -3
  if echo "$output" | grep -q "SKIPPED"; then
    echo "FAIL: $case_name was skipped as $user too"
    exit 1
  fi
  echo "$output" | grep -q "\[  PASSED  \] 1 test" || { echo "FAIL: $case_name did not run"; exit 1; }
  echo "PASS: $case_name as $user"
done
