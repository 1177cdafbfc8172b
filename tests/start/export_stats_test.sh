#!/usr/bin/env bash
# kesmo --export-stats where a user types it: the month of sessions the
# learn_progress_month scenario makes on the simulated machine (and the
# SVG its progress page saved, read as XML), exported
# from the data folder with no display and no terminal, loads in Python's
# csv module with the figures the scenario made. A damaged history is
# refused in one line, with status 1, and no file written; a missing data
# folder exports just the heading.
#
# Usage: export_stats_test.sh KESMO KESMO_SIM SCENARIOS_FOLDER
set -u
kesmo=$1
sim=$2
scenarios=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u KESMO_DISPLAY -u XDG_DATA_HOME HOME="$work/home" "$kesmo" "$@" \
    </dev/null >"$work/out" 2>"$work/err"
  rc=$?
}

mkdir -p "$work/sim" "$work/home/.local/share/kesmo"
cp -r "$scenarios/learn_progress_month.dir/." "$work/sim/"
(cd "$work/sim" && "$sim" "$scenarios/learn_progress_month.kss" >/dev/null) || fail "the scenario did not run"
cp "$work/sim/HISTORY.DAT" "$work/sim/COUNTS.DAT" "$work/home/.local/share/kesmo/"

# The progress page's S wrote the charts of E it showed as SVG.
python3 - "$work/sim/PROGRESS.SVG" <<'PY' || fail "PROGRESS.SVG is not the charts of E"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ns = "{http://www.w3.org/2000/svg}"
texts = [t.text for t in root.iter(ns + "text")]
for want in ("Accuracy of E per week, % of tries right", "Tries at E per week", "100%", "week from", "01-04"):
    if want not in texts:
        print("missing", want, texts); sys.exit(1)
bars = [r for r in root.iter(ns + "rect") if r.get("fill") == "#1f5fa8"]
if len(bars) != 12:  # six weeks with tries, in each of the two charts
    print(len(bars), "bars"); sys.exit(1)
PY

run --export-stats "$work/month.csv"
[ "$rc" = 0 ] || fail "export: status $rc: $(cat "$work/err")"
[ -s "$work/err" ] && fail "export wrote to standard error: $(cat "$work/err")"

python3 - "$work/month.csv" <<'PY' || fail "the CSV does not hold the scenario's figures"
import csv, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f))
sessions = [r for r in rows if r["kind"] == "session"]
chars = {r["character"]: r for r in rows if r["kind"] == "character"}
def check(what, got, want):
    if got != want:
        print(f"{what}: {got!r}, expected {want!r}")
        sys.exit(1)
# 27 days of the month, the session on 10 December after the clock went
# back, the one on 1 February: kept in the order they ended.
check("sessions", len(sessions), 29)
check("first", (sessions[0]["date"], sessions[0]["mode"], sessions[0]["wpm"]), ("2026-12-06", "Practice copying", "16"))
check("first tries", (sessions[0]["tries"], sessions[0]["right"], sessions[0]["characters"]), ("10", "6", "6"))
back = sessions[18]
check("clock put back", (back["date"], back["time"][:5], back["tries"], back["right"]), ("2026-12-10", "08:00", "4", "3"))
check("date to come", (sessions[-1]["date"], sessions[-1]["tries"]), ("2027-02-01", "2"))
check("last speed", sessions[-2]["wpm"], "24")
check("all tries", sum(int(r["tries"]) for r in sessions), 220)
check("all right", sum(int(r["right"]) for r in sessions), 167)
e = chars["E"]
check("E", (e["tries"], e["right"], e["given_instead"]), ("220", "167", "read as T 53 times"))
check("E timed", e["timed"], "32")
if not 0 < int(e["median_ms"]) < 1000:
    print("E's median", e["median_ms"]); sys.exit(1)
PY

# A damaged history: refused, nothing written.
printf 'Kesmo session history\r\n1\r\n5\r\n' >"$work/home/.local/share/kesmo/HISTORY.DAT"
run --export-stats "$work/bad.csv"
[ "$rc" = 1 ] || fail "damaged history: status $rc"
grep -q "^kesmo: damaged file, not exported: .*HISTORY.DAT$" "$work/err" || fail "damaged history: '$(cat "$work/err")'"
[ -e "$work/bad.csv" ] && fail "damaged history: a CSV was written"

# Nothing kept yet: the heading alone.
rm -rf "$work/home/.local/share/kesmo"
run --export-stats="$work/empty.csv"
[ "$rc" = 0 ] || fail "nothing kept: status $rc"
[ "$(wc -l <"$work/empty.csv")" = 1 ] || fail "nothing kept: more than the heading"

# No file name.
run --export-stats
[ "$rc" = 2 ] || fail "no file name: status $rc"

[ "$failures" = 0 ] || exit 1
echo "export stats: all passed"
