#!/usr/bin/env bash
# Builds the fuzz preset (the whole game with clang, and every fuzz/<name>_fuzz.cpp) and runs
# each fuzz target for a bounded time, as many at once as there are cores. Fails when a
# target crashes, leaks or reports undefined behaviour; its log and the input that did it are
# left in build/fuzz/runs/<name>/.
#
#   scripts/fuzz.sh              # every target, PLEXA_FUZZ_SECONDS (default 60) each
#   scripts/fuzz.sh settings     # one target
# PLEXA_FUZZ_DEADLINE (seconds since the epoch) shortens the runs so that fuzzing ends by
# then, at no less than PLEXA_FUZZ_MIN_SECONDS (default 15) a target: the test command sets
# it so that the whole run keeps within its time on a small machine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

seconds=${PLEXA_FUZZ_SECONDS:-60}
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset fuzz
if [[ $jobs -lt 4 && "${PLEXA_FUZZ_BUILD_ALL:-0}" != "1" ]]; then
  # On a small machine the clang build of the test executables would take the run past its
  # time: the game, its tools and the fuzz targets are built (PLEXA_FUZZ_BUILD_ALL=1 builds all).
  echo "fuzz: $jobs cores, building the game, the tools and the fuzz targets with clang (not the tests)"
  cmake --build --preset fuzz -j "$jobs" --target plexa midi2level make_demo_content fuzzers
else
  cmake --build --preset fuzz -j "$jobs"
fi

names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
  for src in fuzz/*_fuzz.cpp; do
    stem=$(basename "$src" .cpp)
    names+=("${stem%_fuzz}")
  done
fi

if [[ -n "${PLEXA_FUZZ_DEADLINE:-}" ]]; then
  rounds=$(( (${#names[@]} + jobs - 1) / jobs ))
  left=$(( PLEXA_FUZZ_DEADLINE - $(date +%s) ))
  share=$(( left / rounds ))
  min=${PLEXA_FUZZ_MIN_SECONDS:-15}
  (( share < seconds )) && seconds=$share
  (( seconds < min )) && seconds=$min
  echo "fuzzing ${#names[@]} targets for $seconds s each, $jobs at a time"
fi

root=$(pwd)
runs=build/fuzz/runs
run_one() {
  local name=$1 dir=$runs/$1
  rm -rf "$dir" && mkdir -p "$dir/corpus"
  local seeds=()
  [[ -d fuzz/corpus/$name ]] && seeds=("$root/fuzz/corpus/$name")
  # New inputs go to the scratch corpus; the committed seeds are only read.
  (cd "$dir" && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$root/build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 corpus "${seeds[@]}" > log.txt 2>&1)
}

failed=()
pids=()
for name in "${names[@]}"; do
  run_one "$name" &
  pids+=("$!:$name")
  while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do sleep 1; done
done
for entry in "${pids[@]}"; do
  pid=${entry%%:*} name=${entry#*:}
  if ! wait "$pid"; then failed+=("$name"); fi
done

printf '%-16s %12s %10s\n' target executions exec/s
for name in "${names[@]}"; do
  log=$runs/$name/log.txt
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  printf '%-16s %12s %10s\n' "$name" "${execs:-?}" "${rate:-?}"
done

if [[ ${#failed[@]} -gt 0 ]]; then
  for name in "${failed[@]}"; do
    echo "---- fuzz_$name failed; the last lines of $runs/$name/log.txt:"
    tail -40 "$runs/$name/log.txt"
  done
  exit 1
fi
