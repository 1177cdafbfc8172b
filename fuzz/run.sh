#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/, instrumented with
# ASan and UBSan) and runs each for SECONDS (default 25) from its seed corpus
# in fuzz/corpus/. What a run finds new is kept in build-fuzz/corpus/, and a
# failing input in build-fuzz/artifacts/.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]   (targets: config keying_file
# learning_files help_file printer_config practice_text key_decoder
# drill_files; all by
# default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-25}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(config keying_file learning_files help_file printer_config practice_text key_decoder drill_files)

bash scripts/deps.sh fuzz
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DKESMO_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"${KESMO_JOBS:-8}" --target fuzz_targets >/dev/null

mkdir -p build-fuzz/artifacts
failed=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/fuzz_$t.log"
  if "./build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
       -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    echo "fuzz_$t: $(grep -E '^Done [0-9]+ runs' "$log" | tail -1)"
  else
    echo "fuzz_$t FAILED (log: $log, input: build-fuzz/artifacts/$t-*):"
    tail -40 "$log"
    failed=1
  fi
done
exit $failed
