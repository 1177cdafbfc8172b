# Shared by the tmux tests: a tmux server of their own in a work folder that
# is removed at exit, `t` to talk to it, and `fail` to count failures.
if ! command -v tmux >/dev/null; then
  echo "SKIP: tmux is not installed (scripts/deps.sh test installs it)"
  exit 77
fi

work=$(mktemp -d)
cleanup() {
  tmux -S "$work/tmux.sock" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# The server's socket lives in the work folder, so that nothing is left behind.
t() { tmux -S "$work/tmux.sock" -f "$work/tmux.conf" "$@"; }

cat >"$work/tmux.conf" <<'CONF'
set -g status off
set -g default-terminal tmux-256color
CONF

screen_of() { t capture-pane -p -t "$1"; }
# row NAME N: row N (from 0) of the pane.
row() { screen_of "$1" | sed -n "$(($2 + 1))p"; }
# wait_screen NAME TEXT: until the pane shows the text (30 s at most).
wait_screen() {
  for _ in $(seq 600); do
    screen_of "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  return 1
}

# press NAME KEY: one key, then a pause, so that Esc and Alt sequences
# stay apart.
press() {
  t send-keys -t "$1" "$2"
  sleep 0.3
}

# close_keying_notice NAME: a keying mode chosen in tmux, which reports no
# key releases, says first that its keying key keys nothing here; Esc
# closes the message. False when it does not show.
close_keying_notice() {
  wait_screen "$1" "This terminal reports no key releases: Right Shift cannot key here." || return 1
  press "$1" Escape
}

# close_first_help NAME [PATTERN]: closes the help window or the
# missing-help notice that a first start and a first chosen mode show;
# a screen matching PATTERN (one with no help to close) ends the wait too.
close_first_help() {
  local screen done="F1_more_help|Press any key to continue${2:+|$2}"
  for _ in $(seq 600); do
    screen=$(screen_of "$1")
    echo "$screen" | grep -qE "$done" && break
    # tmux reports no key releases: a keying mode says so first.
    if echo "$screen" | grep -q "reports no key releases"; then
      press "$1" Escape
      continue
    fi
    sleep 0.05
  done
  if echo "$screen" | grep -q "F1_more_help"; then
    press "$1" Escape
  elif echo "$screen" | grep -q "Press any key to continue"; then
    press "$1" Enter
  fi
}
