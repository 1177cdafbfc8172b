#!/usr/bin/env bash
# Builds Kesmo out of tree and starts it. Usage: scripts/start.sh [DATAFILE]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh" build >&2
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)" --target kesmo >&2
exec "$here/build/src/kesmo" "$@"
