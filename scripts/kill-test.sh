#!/usr/bin/env bash
# First starts killed with SIGKILL at random moments, each followed by a normal start on the
# same data folder: the cached catalogue and every cached song must be whole copies of the
# server's (or absent), and the normal start must play a level whose song only the server has.
#   scripts/kill-test.sh [ROUNDS] [PRESET]     defaults: 20 rounds, the debug preset (built)
# Prints one line per round and a summary; exits 1 when any round fails.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-20}
preset=${2:-debug}
build=build/$preset
game=$build/app/plexa
server=$build/content/server
if [[ ! -x $game || ! -d $server ]]; then
  echo "Can't run the kill test: build the $preset preset first ($game, $server)" >&2
  exit 2
fi

work=$(mktemp -d)
# Its own server on a free port, serving a copy of the server content, and the game's content
# copied with every address of this machine on that port: whatever else listens here (a
# content server on 8089, another checkout's kill test) is never reached.
export PLEXA_SERVER_RUN=$work/server-run
cleanup() {
  scripts/content-server.sh stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$server" "$work/server"
PLEXA_PRESET=$preset scripts/content-server.sh start "$work/server" free
port=$(cat "$PLEXA_SERVER_RUN/port")
mkdir "$work/content"
for entry in "$build/content"/*; do
  [[ $entry -ef $server ]] || cp -r "$entry" "$work/content/"
done
find "$work/content" "$work/server" \( -name '*.json' -o -name '*.ini' \) \
  -exec sed -i -E "s#http://127\.0\.0\.1:[0-9]+#http://127.0.0.1:$port#g" {} +

catalogue=$work/server/ios/files/ashenvolt/DEV/v1/presets.json
tracks=$work/server/shared/files/ashenvolt/tracks
# The level whose song the package lacks: its notes come from the server's catalogue.
level=4

failures=0
for ((round = 1; round <= rounds; ++round)); do
  data=$work/data-$round
  mkdir -p "$data"
  delay_ms=$((RANDOM % 1500))
  "$game" --headless --autoplay --data-dir "$data" --content-dir "$work/content" --level $level \
    >"$work/killed.txt" 2>&1 &
  pid=$!
  sleep "$(printf '0.%03d' "$delay_ms")"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The system knows a process's start to a clock tick (10 ms): a start within a tick of the
  # kill could take the killed run's last temporary file for one of its own.
  sleep 0.05

  problems=()
  # What the killed start left must be whole or absent.
  if [[ -f $data/presets_v1.json ]] && ! cmp -s <(tail -c +4 "$catalogue") "$data/presets_v1.json"; then
    problems+=("torn catalogue")
  fi
  for song in "$data"/GameData/SoundCache/*.ogg; do
    [[ -e $song ]] || continue
    cmp -s "$song" "$tracks/$(basename "$song")" || problems+=("partial song $(basename "$song")")
  done

  if ! "$game" --headless --autoplay --data-dir "$data" --content-dir "$work/content" --level $level \
      --trace "$work/trace.jsonl" >"$work/normal.txt" 2>&1; then
    problems+=("the normal start failed: $(tail -1 "$work/normal.txt")")
  fi
  grep -q "result=won" "$work/normal.txt" || problems+=("not won: $(tail -1 "$work/normal.txt")")
  grep -q '"event":"song_start"' "$work/trace.jsonl" || problems+=("the song never started")
  cmp -s "$data/GameData/SoundCache/pulse_engine.ogg" "$tracks/pulse_engine.ogg" || problems+=("the song is not the server's")
  leftovers=$(find "$data" -name '*.part-*' -o -name '.presets_v1.json.tmp-*' -o -name '*.unpacking-*')
  [[ -z $leftovers ]] || problems+=("temporary files left: ${leftovers//$data\//}")

  if [[ ${#problems[@]} -eq 0 ]]; then
    echo "round $round: killed at ${delay_ms} ms: ok"
  else
    failures=$((failures + 1))
    echo "round $round: killed at ${delay_ms} ms: ${problems[*]}"
  fi
  rm -rf "$data"
done
echo "kill test: $rounds rounds, $failures failed"
[[ $failures -eq 0 ]]
