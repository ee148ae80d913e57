#!/usr/bin/env bash
# Load, idle-cost and delay-accuracy figures of the server's network engine,
# beside nginx (1 worker) serving a file of the same size to wrk -t1 -c50 in
# the same run, so that the ratios hold on a loaded machine.
# Usage: bench/net/load_bench.sh [seconds per run, default 10]
# Environment: REPLY_THREADS and NETWORK_THREADS (the server's ReplyThreads and
# NetworkThreads settings, default 0: by the cores; NETWORK_THREADS=1 moves every
# byte on one thread, as nginx's one worker does). Needs a build (scripts/build)
# with the town content in build/town.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$root/build/bin"
secs="${1:-10}"
threads="${REPLY_THREADS:-0}"
network_threads="${NETWORK_THREADS:-0}"
# shellcheck source=bench_processes.sh
source "$root/bench/net/bench_processes.sh"
chmod 755 "$work"  # nginx's worker reads its files as another user

# server PING_MIN PING_MAX OBJECTS_LIMIT: starts the server (default town, Seed
# 20180504) on a fresh port, sets $port and $server_pid.
server() {
  port="$(free_port)"
  local dir="$work/server-$port"
  mkdir -p "$dir" && ln -s "$root/build/town/resources" "$dir/resources"
  cat > "$dir/server_settings.xml" <<XML
<Settings><Net><IP value="127.0.0.1"/><Port value="$port"/><Ping min="$1" max="$2"/>
<ReplyThreads value="$threads"/><NetworkThreads value="$network_threads"/></Net>
<Voln><Size width="30" height="30"/><Seed value="20180504"/></Voln><Command><ObjectsLimit value="$3"/></Command></Settings>
XML
  (cd "$dir" && exec "$bin/server" > "$dir/out.txt") &
  server_pid=$!
  pids+=("$server_pid")
  wait_port "$server_pid" "$port"
}
stop() { kill "$1"; wait "$1" 2>/dev/null || true; }

# load NAME ARGS...: voln-load against $port, with the server's CPU per reply.
load() {
  echo "== $1"
  shift
  local before after out replies
  before="$(cpu_ticks "$server_pid")"
  out="$("$bin/voln-load" --port "$port" --seconds "$secs" "$@" || true)"
  after="$(cpu_ticks "$server_pid")"
  echo "$out" | sed -n '2,5p'
  replies="$(echo "$out" | sed -n 's/^replies \([0-9]*\) .*/\1/p')"
  echo "server cpu: $(ticks_ms $((after - before))) ms, $(awk -v t=$((after - before)) -v r="$replies" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", (r > 0 ? t * 1e6 / hz / r : 0) }') µs per reply"
}

# nginx BYTES: serves a file of that size to wrk -t1 -c50, with nginx's CPU per reply.
nginx_run() {
  echo "== nginx, $1-byte file, wrk -t1 -c50"
  local nport dir before after out requests
  nport="$(free_port)"
  dir="$work/nginx-$1"
  mkdir -p "$dir/www" "$dir/logs" "$dir/tmp"
  head -c "$1" /dev/urandom > "$dir/www/reply.bin"
  cat > "$dir/nginx.conf" <<CONF
worker_processes 1;
error_log $dir/logs/error.log;
pid $dir/logs/nginx.pid;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $dir/tmp; proxy_temp_path $dir/tmp;
  fastcgi_temp_path $dir/tmp; uwsgi_temp_path $dir/tmp; scgi_temp_path $dir/tmp;
  server { listen 127.0.0.1:$nport; root $dir/www; }
}
CONF
  nginx -p "$dir" -c "$dir/nginx.conf" -g 'daemon off;' 2>/dev/null &
  local nginx_pid=$!
  pids+=("$nginx_pid")
  wait_port "$nginx_pid" "$nport"
  local group
  group="$(pgrep -g "$(ps -o pgid= "$nginx_pid" | tr -d ' ')" nginx | tr '\n' ' ')"
  before="$(cpu_ticks $group)"
  out="$(wrk -t1 -c50 -d"${secs}s" --latency "http://127.0.0.1:$nport/reply.bin")"
  after="$(cpu_ticks $group)"
  echo "$out" | grep -E 'Requests/sec|Transfer/sec| 50%| 99%'
  requests="$(echo "$out" | sed -n 's/^ *\([0-9]*\) requests in.*/\1/p')"
  echo "nginx cpu: $(ticks_ms $((after - before))) ms, $(awk -v t=$((after - before)) -v r="$requests" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", (r > 0 ? t * 1e6 / hz / r : 0) }') µs per reply"
  stop "$nginx_pid"
}

echo "machine: $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(date -u +%Y-%m-%d), reply threads $threads, network threads $network_threads"

# Area R600 around the town's middle: ObjectsLimit 100 gives 9,615-byte
# replies, 3000 gives 288,015 bytes.
server 0 0 100
load "server, Area R600 L100 (9,615 B), ping 0, 50 connections" --connections 50 --mix area --radius 600 --spread 100
load "server, Area R600 L100 (9,615 B), ping 0, 500 connections" --connections 500 --mix area --radius 600 --spread 100
# The engine alone: 139-byte greetings cost next to nothing to answer.
load "server, Greeting (139 B), ping 0, 50 connections" --connections 50 --mix greeting
load "server, Nodes + NodeObjects, ping 0, 50 connections" --connections 50 --mix nodes --radius 600 --spread 100
stop "$server_pid"
nginx_run 9615

server 0 0 3000
load "server, Area R600 L3000 (288,015 B), ping 0, 50 connections" --connections 50 --mix area --radius 600 --spread 100
stop "$server_pid"
nginx_run 288015

echo "== idle: CPU of the server over 10 s with 100 connections open"
server 0 0 100
python3 - "$port" <<'PY' &
import socket, sys, time
socks = [socket.create_connection(("127.0.0.1", int(sys.argv[1]))) for _ in range(100)]
time.sleep(12)
PY
idle_pid=$!
pids+=("$idle_pid")
sleep 1
before="$(cpu_ticks "$server_pid")"
sleep 10
after="$(cpu_ticks "$server_pid")"
echo "cpu time: $(ticks_ms $((after - before))) ms in 10 s"
wait "$idle_pid" || true
stop "$server_pid"

server 100 100 100
load "delay accuracy: ping 100, 500 connections, Area R600 L100" --connections 500 --mix area --radius 600 --spread 100 --ping 100
load "delay accuracy: ping 100, 500 connections, Greeting" --connections 500 --mix greeting --ping 100
stop "$server_pid"
