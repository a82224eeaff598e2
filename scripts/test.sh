#!/usr/bin/env bash
# Installs what is missing, builds the debug preset and runs every test through ctest.
# The thread-sensitive tests (events, dispatcher) also run under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset debug
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"

if [[ "${PLEXA_SKIP_TSAN:-0}" != "1" ]]; then
  cmake --preset tsan
  cmake --build --preset tsan -j "$jobs" --target plexa_tsan_tests
  ctest --preset tsan -j "$jobs"
fi
