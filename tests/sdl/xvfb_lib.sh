# Sourced by the whole-program window tests: a private Xvfb that ends with
# the test, a work folder, and starting Kesmo in it as a first start.
# Expects $kesmo; sets work, pids, DISPLAY, failures and fail().
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/deps.sh test)"; exit 77; }
command -v xte >/dev/null || { echo "xte (xautomation) is not installed"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; wait "${pids[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkfifo "$work/display"
# -noreset: a server that resets when its last client (xwininfo, xte) leaves
# turns away a Kesmo connecting meanwhile.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
read -r -t 15 number <"$work/display" || { echo "Xvfb did not start"; exit 77; }
export DISPLAY=":$number"

x() { xte -x "$DISPLAY" "$@"; }

# start_kesmo DIR HOME OUT [PREFIX...]: Kesmo started in DIR with HOME as its
# home (its settings and data folders under it), output to OUT, through
# PREFIX (e.g. setpriv); its pid in $pid. Waits for its window and gives it
# the pointer (the window is centred), so that it takes the keys.
start_kesmo() {
  local dir=$1 home=$2 out=$3
  shift 3
  (cd "$dir" && exec env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    SDL_AUDIODRIVER=dummy KESMO_DISPLAY=window KESMO_COM1=/nonexistent/com1 KESMO_COM2=/nonexistent/com2 \
    "$@" "$kesmo" >"$out" 2>&1) &
  pid=$!
  pids+=($pid)
  if command -v xwininfo >/dev/null; then
    for _ in $(seq 300); do
      xwininfo -root -tree 2>/dev/null | grep -q '"Kesmo' && break
      sleep 0.1
    done
    xwininfo -root -tree | grep -q '"Kesmo' || { fail "no Kesmo window"; cat "$out"; return 1; }
  else
    sleep 3
  fi
  sleep 0.5
  x "mousemove 640 512"
}

# The first start's help, the Mode menu it opens (Free keying), and that
# mode's own first help.
pass_first_start() {
  x "key Escape" "usleep 300000" "key Return" "usleep 300000" "key Escape" "usleep 300000"
}

# print_screen: Utilities, Print with the work file as the device, then
# Print the screen; waits for KESMO.PRN in the current folder.
print_screen() {
  x "key Escape" "usleep 200000" "str updf" "usleep 300000" "key Escape" "usleep 200000" "str upp"
  for _ in $(seq 300); do
    [ -s KESMO.PRN ] && break
    sleep 0.1
  done
  sleep 0.3
}
