#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
#   1. the debug preset, the whole suite (ctest; on fewer than four cores, see below, only the
#      tests that need an unsanitized build);
#   2. the asan preset, the whole suite again under the address and undefined-behaviour
#      sanitizers, halting on the first report, and a few first starts against the local
#      content server killed at random moments (scripts/kill-test.sh);
#   3. the thread-sensitive tests (events, dispatcher, ads, mixer) under ThreadSanitizer;
#   4. the fuzz preset: the whole game and its tests built with clang (the tests only on four
#      cores or more, to keep a small machine's run within its time), and every fuzz target
#      run for PLEXA_FUZZ_SECONDS (default 60) seconds (scripts/fuzz.sh).
# PLEXA_SKIP_ASAN=1, PLEXA_SKIP_TSAN=1 or PLEXA_SKIP_FUZZ=1 leave a stage out (for a quick
# local run; CI runs them all).
set -euo pipefail
cd "$(dirname "$0")/.."

# The fuzzers get what is left of PLEXA_TEST_BUDGET_SECONDS (default 26 minutes) once
# everything else is done, up to a minute each.
budget=${PLEXA_TEST_BUDGET_SECONDS:-1560}
started=$(date +%s)

scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

# The four builds take about 6 GB; a disk that can't hold them fails at a link with "No space
# left on device", so say so at the start.
free_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [[ -n "$free_kb" && $free_kb -lt $(( 7 * 1024 * 1024 )) ]]; then
  echo "Warning: $(( free_kb / 1024 )) MB free in $(pwd); the builds need about 6 GB and may fail to link"
fi
stage() { echo "== $1 ($(( $(date +%s) - started )) s into the run)"; }

# A machine of fewer than four cores would take over half an hour for every stage in full:
# there the whole suite runs once, under the sanitizers,
# and the debug build makes the game, its tools and the test executables whose allocation
# counts only an unsanitized build can take (the benches are built on larger machines). PLEXA_FULL_RUN=1 runs it all.
small=0
[[ "${PLEXA_FULL_RUN:-0}" == "1" ]] && export PLEXA_FUZZ_BUILD_ALL=1
if [[ $jobs -lt 4 && "${PLEXA_FULL_RUN:-0}" != "1" && "${PLEXA_SKIP_ASAN:-0}" != "1" ]]; then small=1; fi

if [[ $small -eq 1 ]]; then
  stage "debug: the game, tools and the allocation tests ($jobs cores)"
  cmake --preset debug
  cmake --build --preset debug -j "$jobs" --target plexa demo_content midi2level perf_tests render_tests ui_tests
  for suite in perf render ui; do build/debug/tests/${suite}_tests --gtest_filter='*AllocateNothing*'; done
else
  stage "debug: build and the whole suite"
  cmake --preset debug
  cmake --build --preset debug -j "$jobs"
  ctest --preset debug -j "$jobs"
fi

if [[ "${PLEXA_SKIP_ASAN:-0}" != "1" ]]; then
  stage "asan: build, the whole suite and killed first starts"
  cmake --preset asan
  cmake --build --preset asan -j "$jobs"
  ctest --preset asan -j "$jobs"
  # First starts against the local content server, killed at random moments, under the sanitizers.
  rounds=${PLEXA_KILL_ROUNDS:-5}
  [[ $small -eq 1 ]] && rounds=${PLEXA_KILL_ROUNDS:-1}
  scripts/kill-test.sh "$rounds" asan
fi

# A small machine that is already three quarters through its time leaves the threaded tests
# to the larger ones, so that the fuzzers still end within the half hour.
if [[ $small -eq 1 && "${PLEXA_SKIP_TSAN:-0}" != "1" && $(( $(date +%s) - started )) -gt $(( budget * 3 / 4 )) ]]; then
  stage "tsan: left out, this small machine is past three quarters of its $budget s"
  PLEXA_SKIP_TSAN=1
fi

if [[ "${PLEXA_SKIP_TSAN:-0}" != "1" ]]; then
  stage "tsan: the threaded tests"
  cmake --preset tsan
  cmake --build --preset tsan -j "$jobs" --target plexa_tsan_tests
  ctest --preset tsan -j "$jobs"
fi

if [[ "${PLEXA_SKIP_FUZZ:-0}" != "1" ]]; then
  stage "fuzz: clang build of everything and the fuzz targets"
  PLEXA_FUZZ_DEADLINE=${PLEXA_FUZZ_DEADLINE:-$((started + budget))} scripts/fuzz.sh
fi
stage "done"
