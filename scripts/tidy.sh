#!/usr/bin/env bash
# Runs clang-tidy with the root .clang-tidy over the game's own sources, reading the debug
# preset's compile database (configured when missing), PLEXA_TIDY_JOBS files at once (default:
# one per core). Fails when any file has a finding.
#
#   scripts/tidy.sh                      # every source of ours in the database
#   scripts/tidy.sh shop/Gems.cpp ...    # just these
set -euo pipefail
cd "$(dirname "$0")/.."

db=build/debug/compile_commands.json
[[ -f $db ]] || cmake --preset debug > /dev/null
jobs=${PLEXA_TIDY_JOBS:-$(nproc 2>/dev/null || echo 2)}
root=$(pwd)

files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
  # Our sources only: the GUI backends and the generated stubs live outside the tree's folders.
  mapfile -t files < <(grep -o '"file": "[^"]*"' "$db" | sed 's/"file": "\(.*\)"/\1/' |
                       grep "^$root/" | grep -v "^$root/build/" | sort -u)
fi

printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} clang-tidy -p build/debug --quiet {}
