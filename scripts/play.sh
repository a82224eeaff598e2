#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the game.
# Extra arguments go to the game, e.g. scripts/play.sh --log console
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release
cmake --build --preset release -j "$jobs" --target plexa demo_content

exec build/release/app/plexa "$@"
