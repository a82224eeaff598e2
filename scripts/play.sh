#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the game.
# Extra arguments go to the game, e.g. scripts/play.sh --log console
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release
cmake --build --preset release -j "$jobs" --target plexa demo_content

# The local content server stands in for the CDN and the content server: the game's first
# start refreshes its catalogue and downloads songs, covers and blade models from it. It keeps
# the port of the shipped settings (8089), where the game looks, whatever PLEXA_SERVER_PORT says.
server_started=0
if ! scripts/content-server.sh status >/dev/null 2>&1; then
  port=$(PLEXA_SERVER_PORT= scripts/content-server.sh port)
  port=${port%% *}
  set +e
  PLEXA_SERVER_PORT= PLEXA_PRESET=release scripts/content-server.sh start build/release/content/server
  started=$?
  set -e
  if [[ $started -eq 0 ]]; then
    server_started=1
  elif [[ $started -eq 3 ]]; then
    echo "play: the game keeps port $port and gets its catalogue, songs and blades from whatever" \
      "listens there; stop that program to play this build's content" >&2
  fi
fi
stop_server() { [[ $server_started -eq 1 ]] && scripts/content-server.sh stop >/dev/null 2>&1 || true; }
trap stop_server EXIT

build/release/app/plexa "$@"
