#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one.
#   tools/fuzz.sh                 200000 runs of every target (what CI does)
#   RUNS=-1 SECONDS_PER_TARGET=600 tools/fuzz.sh   ten minutes each
#   tools/fuzz.sh scholarship_program_fuzz          one target
# New inputs go to build/fuzz/corpus/<target>; the committed seeds in
# fuzz/corpus/<target> are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-200000}
seconds=${SECONDS_PER_TARGET:-0}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
targets=("$@")
if ((${#targets[@]} == 0)); then
  for seeds in fuzz/corpus/*/; do
    t=$(basename "$seeds")
    [ -x "build/fuzz/fuzz/$t" ] && targets+=("$t")
  done
fi
passed=0
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$t"
  limit=(-runs="$runs")
  ((seconds > 0)) && limit=(-max_total_time="$seconds")
  echo "== $t"
  log="build/fuzz/$t.log"
  rc=0
  "build/fuzz/fuzz/$t" "${limit[@]}" -max_len=512 -timeout=10 -artifact_prefix=build/fuzz/ -print_final_stats=1 \
      "build/fuzz/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1 || rc=$?
  grep -E 'stat::number_of_executed_units|^Done' "$log" || true
  if ((rc != 0)); then
    tail -n 40 "$log"
    echo "$t failed (exit $rc); the input is in build/fuzz/" >&2
    exit 1
  fi
  passed=$((passed + 1))
done
echo "fuzz: $passed passed, 0 failed"
