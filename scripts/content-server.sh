#!/usr/bin/env bash
# The local content server: nginx on 127.0.0.1, serving the generated server content with
# entity tags and 304 answers.
#   scripts/content-server.sh start [FOLDER [PORT]]   FOLDER defaults to build/<preset>/content/server
#   scripts/content-server.sh stop
#   scripts/content-server.sh status
#   scripts/content-server.sh port [PORT]             the port start would use, and why
# The port is PORT, else PLEXA_SERVER_PORT, else the port of server.cdn_host in
# assets/settings.ini (8089, where the shipped settings point the game); "free" picks one that
# nothing listens on. start says which it used and keeps it in the run folder's "port" file.
# A port another program listens on is refused (exit 3): two servers never share one.
# Everything nginx writes (pid, port, logs, temp files) stays in its own folder (PLEXA_SERVER_RUN,
# default build/content-server), so it runs without root, and as root too; stop ends exactly
# the instance this script started, by the pid in that folder.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${PLEXA_PRESET:-release}
run_dir=$(realpath -m "${PLEXA_SERVER_RUN:-build/content-server}")
pid_file="$run_dir/nginx.pid"
port_file="$run_dir/port"

port_from_settings() {
  local host
  host=$(sed -n 's/^[[:space:]]*server\.cdn_host[[:space:]]*=[[:space:]]*"\{0,1\}\([^"]*\)"\{0,1\}[[:space:]]*$/\1/p' assets/settings.ini | tail -1)
  local port=${host##*:}
  port=${port%%/*}
  if [[ ! "$port" =~ ^[0-9]+$ ]]; then port=80; fi
  echo "$port"
}

# Sets `port` and `port_from` from the argument, PLEXA_SERVER_PORT or the settings.
choose_port() {
  if [[ -n "${1:-}" ]]; then
    port=$1 port_from="the argument"
  elif [[ -n "${PLEXA_SERVER_PORT:-}" ]]; then
    port=$PLEXA_SERVER_PORT port_from="PLEXA_SERVER_PORT"
  else
    port=$(port_from_settings) port_from="server.cdn_host in assets/settings.ini"
  fi
  if [[ "$port" != free ]] && ! { [[ "$port" =~ ^[0-9]+$ ]] && (( port >= 1 && port <= 65535 )); }; then
    echo "Can't use '$port' (from $port_from) as the content server's port: give 1 to 65535 or free" >&2
    exit 2
  fi
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

running_pid() {
  [[ -f "$pid_file" ]] || return 1
  local pid
  pid=$(cat "$pid_file" 2>/dev/null || true)
  [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

start() {
  local root=${1:-build/$preset/content/server}
  local port port_from
  choose_port "${2:-}"
  if [[ ! -d "$root" ]]; then
    echo "Can't start the content server: no folder '$root' (build the demo content first)" >&2
    exit 1
  fi
  root=$(realpath "$root")
  if pid=$(running_pid); then
    echo "content server already running on port $(cat "$port_file" 2>/dev/null || echo '?') (pid $pid)"
    exit 0
  fi
  if ! command -v nginx >/dev/null 2>&1 && [[ ! -x /usr/sbin/nginx ]]; then
    echo "Can't start the content server: nginx is not installed (scripts/deps.sh)" >&2
    exit 1
  fi
  nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
  mkdir -p "$run_dir/logs" "$run_dir/temp"
  if [[ "$port" == free ]]; then
    # Below the system's range for ports it hands out itself, so that no test's own server
    # (bound to port 0) takes it between the look and the bind; a lost race tries another.
    local found=0
    for _ in $(seq 1 20); do
      port=$((20000 + RANDOM % 12000))
      listening "$port" && continue
      if launch "$root" "$port"; then found=1; break; fi
    done
    port_from="a free port"
    if [[ $found -eq 0 ]]; then
      echo "Can't start the content server: no free port found in 20 tries" >&2
      exit 1
    fi
  else
    if listening "$port"; then
      echo "Can't start the content server: 127.0.0.1:$port (from $port_from) is taken by another program" >&2
      exit 3
    fi
    if ! launch "$root" "$port"; then
      echo "Can't start the content server: 127.0.0.1:$port (from $port_from) was taken as it started" >&2
      exit 3
    fi
  fi
  echo "$port" >"$port_file"
  for _ in $(seq 1 50); do
    if running_pid >/dev/null; then
      echo "content server on http://127.0.0.1:$port (port from $port_from) serving $root (pid $(running_pid))"
      return 0
    fi
    sleep 0.1
  done
  echo "Can't start the content server: see $run_dir/logs/error.log" >&2
  exit 1
}

# Starts nginx on `port`; fails (1) when the port is in use, ends the script on any other error.
launch() {
  local root=$1 port=$2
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
  local out
  if ! out=$("$nginx_bin" -p "$run_dir" -c "$run_dir/nginx.conf" -e "$run_dir/logs/error.log" 2>&1); then
    [[ "$out" == *"Address already in use"* ]] && return 1
    echo "Can't start the content server: $out" >&2
    exit 1
  fi
}

stop() {
  local pid
  if ! pid=$(running_pid); then
    echo "content server not running"
    rm -f "$pid_file" "$port_file"
    return 0
  fi
  kill -QUIT "$pid"
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || { echo "content server stopped"; rm -f "$port_file"; return 0; }
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) stop ;;
  status) if pid=$(running_pid); then echo "running on port $(cat "$port_file" 2>/dev/null || echo '?') (pid $pid)"; else echo "not running"; exit 1; fi ;;
  port) choose_port "${2:-}"; echo "$port (from $port_from)" ;;
  *) echo "usage: $0 start [FOLDER [PORT]] | stop | status | port [PORT]" >&2; exit 2 ;;
esac
