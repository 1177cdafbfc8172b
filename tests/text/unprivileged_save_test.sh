#!/usr/bin/env bash
# The safe save's read-only-folder case skips as root, whose writes no
# permission stops: run as root, this runs it again as nobody, in a scratch
# folder of its own, and fails unless it ran and passed there. Run as any
# other user, the case has already run in the suite: skipped with a message.
#
# Usage: unprivileged_save_test.sh TEST_TEXT_BINARY
set -euo pipefail
binary=$(realpath "$1")
case_name=SafeSave.ReadOnlyDirectoryLeavesTheOldFileIntact
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: not root; $case_name runs unprivileged in the suite itself"
  exit 0
fi
user=nobody
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
fi
uid=$(id -u "$user")
gid=$(id -g "$user")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
# The build tree may lie in a folder only root can enter: nobody runs a copy.
install -m 755 "$binary" "$scratch/test_text"
mkdir "$scratch/tmp"
chown "$uid:$gid" "$scratch/tmp"

if command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
else
  as_user=(runuser -u "$user" --)
fi
output=$(cd "$scratch/tmp" && TMPDIR="$scratch/tmp" HOME="$scratch/tmp" "${as_user[@]}" \
  "$scratch/test_text" --gtest_filter="$case_name" 2>&1) || {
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
