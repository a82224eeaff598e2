#!/usr/bin/env bash
# The local content server: nginx on 127.0.0.1, serving the generated server content with
# entity tags and 304 answers, at the port of server.cdn_host in assets/settings.ini.
#   scripts/content-server.sh start [folder]   folder defaults to build/<preset>/content/server
#   scripts/content-server.sh stop
#   scripts/content-server.sh status
# Everything nginx writes (pid, logs, temp files) stays in its own folder (PLEXA_SERVER_RUN,
# default build/content-server), so it runs without root, and as root too; stop ends exactly
# the instance this script started, by the pid in that folder.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${PLEXA_PRESET:-release}
run_dir=$(realpath -m "${PLEXA_SERVER_RUN:-build/content-server}")
pid_file="$run_dir/nginx.pid"

port_from_settings() {
  local host
  host=$(sed -n 's/^[[:space:]]*server\.cdn_host[[:space:]]*=[[:space:]]*"\{0,1\}\([^"]*\)"\{0,1\}[[:space:]]*$/\1/p' assets/settings.ini | tail -1)
  local port=${host##*:}
  port=${port%%/*}
  if [[ ! "$port" =~ ^[0-9]+$ ]]; then port=80; fi
  echo "${PLEXA_SERVER_PORT:-$port}"
}

running_pid() {
  [[ -f "$pid_file" ]] || return 1
  local pid
  pid=$(cat "$pid_file" 2>/dev/null || true)
  [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

start() {
  local root=${1:-build/$preset/content/server}
  if [[ ! -d "$root" ]]; then
    echo "Can't start the content server: no folder '$root' (build the demo content first)" >&2
    exit 1
  fi
  root=$(realpath "$root")
  if pid=$(running_pid); then
    echo "content server already running (pid $pid)"
    exit 0
  fi
  if ! command -v nginx >/dev/null 2>&1 && [[ ! -x /usr/sbin/nginx ]]; then
    echo "Can't start the content server: nginx is not installed (scripts/deps.sh)" >&2
    exit 1
  fi
  local nginx_bin
  nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
  local port
  port=$(port_from_settings)
  mkdir -p "$run_dir/logs" "$run_dir/temp"
  local user_line=""
  if [[ $(id -u) -eq 0 ]]; then
    # as root nginx would switch its workers to "nobody", who may not read our folders
    user_line="user root;"
  fi
  cat >"$run_dir/nginx.conf" <<CONF
$user_line
worker_processes 1;
daemon on;
pid $pid_file;
error_log $run_dir/logs/error.log warn;
events { worker_connections 256; }
http {
  types {
    application/json json;
    audio/ogg ogg;
    image/png png;
    model/gltf-binary glb;
  }
  default_type application/octet-stream;
  access_log $run_dir/logs/access.log;
  client_body_temp_path $run_dir/temp/body;
  proxy_temp_path $run_dir/temp/proxy;
  fastcgi_temp_path $run_dir/temp/fastcgi;
  uwsgi_temp_path $run_dir/temp/uwsgi;
  scgi_temp_path $run_dir/temp/scgi;
  sendfile on;
  tcp_nopush on;
  etag on;
  if_modified_since exact;
  server {
    listen 127.0.0.1:$port;
    server_name localhost;
    root $root;
    location / { try_files \$uri =404; }
  }
}
CONF
  "$nginx_bin" -p "$run_dir" -c "$run_dir/nginx.conf" -e "$run_dir/logs/error.log"
  for _ in $(seq 1 50); do
    if running_pid >/dev/null; then
      echo "content server on http://127.0.0.1:$port serving $root (pid $(running_pid))"
      return 0
    fi
    sleep 0.1
  done
  echo "Can't start the content server: see $run_dir/logs/error.log" >&2
  exit 1
}

stop() {
  local pid
  if ! pid=$(running_pid); then
    echo "content server not running"
    rm -f "$pid_file"
    return 0
  fi
  kill -QUIT "$pid"
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || { echo "content server stopped"; return 0; }
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) stop ;;
  status) if pid=$(running_pid); then echo "running (pid $pid)"; else echo "not running"; exit 1; fi ;;
  *) echo "usage: $0 start [folder] | stop | status" >&2; exit 2 ;;
esac
