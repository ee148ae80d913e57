#!/usr/bin/env bash
# Replies per second through HAProxy with 1, 2 and 4 replicas (scripts/replicas),
# beside one server reached directly; Nodes + NodeObjects requests of radius
# 600 around points spread over the default town, ping 0 so that the servers'
# work, not their delay, sets the pace.
# Usage: bench/net/replicas_bench.sh [seconds per run, default 10] [connections, default 64]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$root/build/bin"
secs="${1:-10}"
conns="${2:-64}"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
wait_port() { for _ in $(seq 600); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.1; done; return 1; }
load() { "$bin/voln-load" --port "$1" --connections "$conns" --seconds "$secs" --mix nodes --radius 600 --spread 150 | sed -n '2p;3p;5p'; }

echo "machine: $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1 /proc/loadavg), $(date -u +%Y-%m-%d)"
settings="$work/server_settings.xml"
cat >"$settings" <<XML
<Settings><Net><IP value="127.0.0.1"/><Port value="1"/><Ping min="0" max="0"/><ShowClients value="0"/></Net>
<Voln><Size width="30" height="30"/><ShowField value="0"/><Seed value="7"/></Voln><Command><ObjectsLimit value="100"/></Command></Settings>
XML

port="$(free_port)"
mkdir -p "$work/direct" && ln -s "$root/build/town/resources" "$work/direct/resources"
sed "s/<Port value=\"1\"/<Port value=\"$port\"/" "$settings" >"$work/direct/server_settings.xml"
(cd "$work/direct" && exec "$bin/server" >"$work/direct/out.txt") &
pids+=("$!")
wait_port "$port"
echo "== one server, no balancer, $conns connections"
load "$port"
kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true

for n in 1 2 4; do
  port="$(free_port)"
  "$root/scripts/replicas" "$n" --port "$port" --settings "$settings" >"$work/replicas-$n.txt" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 600); do grep -q '^ready:' "$work/replicas-$n.txt" && break; sleep 0.1; done
  grep -q '^ready:' "$work/replicas-$n.txt" || { cat "$work/replicas-$n.txt"; exit 1; }
  sleep 2  # every replica passes its health check
  echo "== $n replicas behind HAProxy, $conns connections"
  load "$port"
  kill "$pid"; wait "$pid" 2>/dev/null || true
done
