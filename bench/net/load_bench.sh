#!/usr/bin/env bash
# Load, idle-cost and delay figures of the server's network engine beside
# nginx serving a file of the same size, measured as an operator would: the
# server and nginx pinned to the same cores (nginx with as many workers as
# cores, sendfile on and off), the clients (voln-load for the server, wrk for
# nginx, both with 3 threads) pinned to other cores, every case repeated and
# the runs interleaved, so that the ratios hold on a loaded machine. Each line
# of the summary gives replies per second and CPU (user + system) per reply.
# The delayed replies are set against net_delay_server, a one-thread timerfd
# server that only delays, with the same client in the same run; their times
# run to the kernel's receipt of each reply at the client (its receive stamp),
# with the time to when the client read it beside them ("as read"): with 500
# connections on two client cores the client's own backlog is part of that.
# Usage: bench/net/load_bench.sh [seconds per run, default 10]
# Environment: SERVER_CORES (the core sets to run on, default "8 8-11"),
# CLIENT_CORES (default 12-14), REPEAT (default 2), SERVERS (builds to set
# side by side, each run in every round: "NAME=PATH ...", default
# "server=build/bin/server"), CASES (which to run of "small big delay idle",
# default all). The server's NetworkThreads and ReplyThreads are set to the
# number of cores it is given, or to T for an entry "NAME=PATH:T" (0: the
# server's own defaults). Needs a build (scripts/build) with the town content
# in build/town.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$root/build/bin"
secs="${1:-10}"
server_core_sets="${SERVER_CORES:-8 8-11}"
client_cores="${CLIENT_CORES:-12-14}"
repeat="${REPEAT:-2}"
servers="${SERVERS:-server=$bin/server}"
cases="${CASES:-small big delay idle}"
wanted() { case " $cases " in *" $1 "*) return 0 ;; esac; return 1; }
server_bin="$bin/server"
who=server
cores=8
threads=1
# shellcheck source=bench_processes.sh
source "$root/bench/net/bench_processes.sh"
results="$work/results.txt"
: > "$results"
chmod 755 "$work"  # nginx's worker reads its files as another user

# server PING_MIN PING_MAX OBJECTS_LIMIT: starts the server (default town, Seed
# 20180504) on a fresh port, sets $port and $server_pid.
server() {
  start_town "$server_bin" "$cores" "${server_threads:-$threads}" 30 "$1" "$2" "$3"
  server_pid=$pid
}
stop() { kill "$1"; wait "$1" 2>/dev/null || true; }

# per_reply TICKS REPLIES: CPU µs per reply.
per_reply() { awk -v t="$1" -v r="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", (r > 0 ? t * 1e6 / hz / r : 0) }'; }
# record CASE WHO RATE CPU_US: one line of the summary.
record() { echo "$1|$2|$3|$4" >> "$results"; }

# record_worst CASE WHO OUTPUT: the worst delayed reply, received and as read.
record_worst() {
  local worst read
  worst="$(echo "$3" | sed -n 's/.*over the ping of [0-9.]* ms:.* max \([0-9.]*\).*/\1/p')"
  read="$(echo "$3" | sed -n 's/^as read by this client, over the ping:.* max \([0-9.]*\).*/\1/p')"
  record "$1" "$2 worst over ping ms" "${worst:-?}" 0
  [ -n "$read" ] && record "$1" "$2 worst as read ms" "$read" 0
  return 0
}

# load CASE PID ARGS...: voln-load against $port, with the CPU per reply of PID.
load() {
  local name="$1" pid="$2"
  shift 2
  echo "== $name (cores $cores)"
  local before after out replies rate cpu
  before="$(cpu_ticks "$pid")"
  out="$(taskset -c "$client_cores" "$bin/voln-load" --port "$port" --threads 3 --seconds "$secs" "$@" || true)"
  after="$(cpu_ticks "$pid")"
  echo "$out" | sed -n '2,6p'
  replies="$(echo "$out" | sed -n 's/^replies \([0-9]*\) .*/\1/p')"
  rate="$(echo "$out" | sed -n 's/^replies [0-9]* (\([0-9]*\)\/s).*/\1/p')"
  cpu="$(per_reply $((after - before)) "${replies:-0}")"
  echo "cpu: $(ticks_ms $((after - before))) ms, $cpu µs per reply"
  record "$name, cores $cores" "$who" "${rate:-0}" "$cpu"
  case " $* " in *" --ping "*) record_worst "$name, cores $cores" "$who" "$out" ;; esac
  return 0
}

# nginx_run BYTES on|off CASE [CONNECTIONS]: nginx (one worker per core,
# pinned like the server) serves a file of that size to wrk -t3 with that many
# connections (default 50), with its CPU per reply.
nginx_run() {
  local bytes="$1" sendfile="$2" name="$3" connections="${4:-50}"
  echo "== nginx sendfile $sendfile, $bytes-byte file, wrk -t3 -c$connections (cores $cores)"
  local nport dir before after out requests rate cpu
  nport="$(free_port)"
  dir="$work/nginx-$bytes-$sendfile"
  mkdir -p "$dir/www" "$dir/logs" "$dir/tmp"
  head -c "$bytes" /dev/urandom > "$dir/www/reply.bin"
  cat > "$dir/nginx.conf" <<CONF
worker_processes $threads;
error_log $dir/logs/error.log;
pid $dir/logs/nginx.pid;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile $sendfile;
  client_body_temp_path $dir/tmp; proxy_temp_path $dir/tmp;
  fastcgi_temp_path $dir/tmp; uwsgi_temp_path $dir/tmp; scgi_temp_path $dir/tmp;
  server { listen 127.0.0.1:$nport; root $dir/www; }
}
CONF
  taskset -c "$cores" nginx -p "$dir" -c "$dir/nginx.conf" -g 'daemon off;' 2>/dev/null &
  local nginx_pid=$!
  pids+=("$nginx_pid")
  wait_port "$nginx_pid" "$nport"
  local group
  group="$(pgrep -g "$(ps -o pgid= "$nginx_pid" | tr -d ' ')" nginx | tr '\n' ' ')"
  before="$(cpu_ticks $group)"
  out="$(taskset -c "$client_cores" wrk -t3 -c"$connections" -d"${secs}s" --latency "http://127.0.0.1:$nport/reply.bin")"
  after="$(cpu_ticks $group)"
  echo "$out" | grep -E 'Requests/sec|Transfer/sec| 50%| 99%'
  requests="$(echo "$out" | sed -n 's/^ *\([0-9]*\) requests in.*/\1/p')"
  rate="$(echo "$out" | sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p')"
  cpu="$(per_reply $((after - before)) "${requests:-0}")"
  echo "cpu: $(ticks_ms $((after - before))) ms, $cpu µs per reply"
  record "$name, cores $cores" "nginx sendfile $sendfile" "${rate:-0}" "$cpu"
  stop "$nginx_pid"
}

# delay_only PING: net_delay_server on a fresh port, sets $port and $delay_pid.
delay_only() {
  port="$(free_port)"
  taskset -c "$cores" "$bin/net_delay_server" "$port" "$1" &
  delay_pid=$!
  pids+=("$delay_pid")
  wait_port "$delay_pid" "$port"
}

echo "machine: $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(date -u +%Y-%m-%d), load $(cut -d' ' -f1-3 /proc/loadavg), server cores: $server_core_sets, client cores $client_cores, $repeat rounds of $secs s"

# each_server COMMAND...: runs it once per build of SERVERS, with $server_bin
# and $who set.
each_server() {
  local entry
  for entry in $servers; do
    who="${entry%%=*}"
    server_bin="${entry#*=}"
    server_threads=
    case "$server_bin" in *:*) server_threads="${server_bin##*:}" server_bin="${server_bin%:*}" ;; esac
    "$@"
  done
}
# Area R600 around the town's middle: ObjectsLimit 100 gives 9,615-byte
# replies, 3000 gives 288,015 bytes.
small() {
  server 0 0 100
  load "Area R600 L100 (9,615 B), 50 connections" "$server_pid" --connections 50 --mix area --radius 600 --spread 100
  load "Area R600 L100 (9,615 B), 500 connections" "$server_pid" --connections 500 --mix area --radius 600 --spread 100
  stop "$server_pid"
}
big() {
  server 0 0 3000
  load "Area R600 L3000 (288,015 B), 50 connections" "$server_pid" --connections 50 --mix area --radius 600 --spread 100
  stop "$server_pid"
}
delayed() {
  server 100 100 100
  load "ping 100, 500 connections, Greeting" "$server_pid" --connections 500 --mix greeting --ping 100
  stop "$server_pid"
}

for round in $(seq "$repeat"); do
  for cores in $server_core_sets; do
    threads="$(taskset -c "$cores" nproc)"
    if wanted small; then
      each_server small
      nginx_run 9615 on "Area R600 L100 (9,615 B), 50 connections"
      nginx_run 9615 off "Area R600 L100 (9,615 B), 50 connections"
      nginx_run 9615 on "Area R600 L100 (9,615 B), 500 connections" 500
      nginx_run 9615 off "Area R600 L100 (9,615 B), 500 connections" 500
    fi
    if wanted big; then
      each_server big
      nginx_run 288015 on "Area R600 L3000 (288,015 B), 50 connections"
      nginx_run 288015 off "Area R600 L3000 (288,015 B), 50 connections"
    fi
    wanted delay || continue
    # The delay alone, against a server that does nothing else.
    each_server delayed
    delay_only 100
    echo "== one-thread timerfd delay server"
    before="$(cpu_ticks "$delay_pid")"
    out="$(taskset -c "$client_cores" "$bin/voln-load" --port "$port" --threads 3 --seconds "$secs" --connections 500 --mix greeting --ping 100 || true)"
    echo "$out" | sed -n '2,6p'
    record_worst "ping 100, 500 connections, Greeting, cores $cores" "timerfd delay server" "$out"
    stop "$delay_pid"
  done
done

cores="${server_core_sets%% *}"
threads=1
server_bin="${servers%% *}"
server_bin="${server_bin#*=}"
server_threads=
case "$server_bin" in *:*) server_threads="${server_bin##*:}" server_bin="${server_bin%:*}" ;; esac
wanted idle && {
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
}

echo
echo "== summary: case | who | replies/s (or ms) per round | mean | CPU µs per reply, mean"
[ -s "$results" ] || echo "(no load case was run)"
awk -F'|' '{ key = $1 "|" $2; if (!(key in n)) order[++k] = key; n[key]++; rate[key] += $3; cpu[key] += $4; runs[key] = runs[key] " " $3 }
  END { for (i = 1; i <= k; i++) { key = order[i]; split(key, p, "|");
        printf "%s | %s |%s | %.1f | %.1f\n", p[1], p[2], runs[key], rate[key] / n[key], cpu[key] / n[key] } }' "$results"
