#!/usr/bin/env bash
# Load, idle-cost and delay-accuracy figures of the server's network engine,
# beside nginx serving a file of the same size to wrk on the same machine.
# Usage: bench/net/load_bench.sh [seconds per run, default 10]
# Needs a build (scripts/build) with the town content in build/town.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$root/build/bin"
secs="${1:-10}"
work="$(mktemp -d)"
chmod 755 "$work"  # nginx's worker reads its files as another user
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
wait_port() { for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.1; done; return 1; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# server PING_MIN PING_MAX: starts the server on a fresh port, sets $port and $server_pid.
server() {
  port="$(free_port)"
  local dir="$work/server-$port"
  mkdir -p "$dir" && ln -s "$root/build/town/resources" "$dir/resources"
  cat > "$dir/server_settings.xml" <<XML
<Settings><Net><IP value="127.0.0.1"/><Port value="$port"/><Ping min="$1" max="$2"/></Net>
<Voln><Size width="30" height="30"/><Seed value="7"/></Voln><Command><ObjectsLimit value="100"/></Command></Settings>
XML
  (cd "$dir" && exec "$bin/server" > "$dir/out.txt") &
  server_pid=$!
  pids+=("$server_pid")
  wait_port "$port"
}
stop() { kill "$1"; wait "$1" 2>/dev/null || true; }

echo "machine: $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(date -u +%Y-%m-%d)"

# Area requests of radius 40 over the default town's content: about 100
# records (9.6 KB) per reply.
server 0 0
for n in 1 50 500; do
  echo "== voln-load, ping 0, $n connections, Area"
  "$bin/voln-load" --port "$port" --connections "$n" --seconds "$secs" --mix area --radius 40 --spread 100 | sed -n '2,3p;5p'
done
# The engine alone: 139-byte greetings cost next to nothing to answer.
echo "== voln-load, ping 0, 50 connections, Greeting"
"$bin/voln-load" --port "$port" --connections 50 --seconds "$secs" --mix greeting | sed -n '2,3p;5p'
echo "== voln-load, ping 0, 50 connections, Nodes + NodeObjects"
"$bin/voln-load" --port "$port" --connections 50 --seconds "$secs" --mix nodes --radius 600 --spread 100 | sed -n '2,3p;5p' 
stop "$server_pid"

echo "== nginx, 9.6 KB file, wrk -t1 -c50"
nport="$(free_port)"
mkdir -p "$work/nginx/www" "$work/nginx/logs" "$work/nginx/tmp"
head -c 9615 /dev/urandom > "$work/nginx/www/area.bin"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
error_log $work/nginx/logs/error.log;
pid $work/nginx/logs/nginx.pid;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp; proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp; uwsgi_temp_path $work/nginx/tmp; scgi_temp_path $work/nginx/tmp;
  server { listen 127.0.0.1:$nport; root $work/nginx/www; }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>/dev/null &
nginx_pid=$!
pids+=("$nginx_pid")
wait_port "$nport"
wrk -t1 -c50 -d"${secs}s" --latency "http://127.0.0.1:$nport/area.bin" | grep -E 'Requests/sec|Transfer/sec| 50%| 99%'
stop "$nginx_pid"

echo "== idle: CPU of the server over 10 s with 100 connections open"
server 0 0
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
echo "cpu time: $(( (after - before) * 1000 / $(getconf CLK_TCK) )) ms in 10 s"
wait "$idle_pid" || true
stop "$server_pid"

echo "== delay accuracy: ping 100 to 100, 500 connections, Area"
server 100 100
"$bin/voln-load" --port "$port" --connections 500 --seconds "$secs" --mix area --radius 40 --spread 100 --ping 100 | sed -n '2,5p'
echo "== delay accuracy: ping 100 to 100, 500 connections, Greeting"
"$bin/voln-load" --port "$port" --connections 500 --seconds "$secs" --mix greeting --ping 100 | sed -n '2,5p'
stop "$server_pid"
