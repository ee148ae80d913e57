#!/usr/bin/env bash
# Replies per second through HAProxy with 1, 2 and 4 replicas (scripts/replicas),
# beside one server reached directly; Area requests of radius 300 capped at
# 1000 records (96 KB a reply) at points spread over a town of 200 x 200, ping
# 0, so that each server's own work sets the pace.
# Usage: bench/net/replicas_bench.sh [seconds per run, default 10] [connections, default 64] [rounds, default 1]
# Rounds repeat the four runs in turn, so a machine shared with other work
# weighs on each alike.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$root/build/bin"
secs="${1:-10}"
conns="${2:-64}"
rounds="${3:-1}"
# shellcheck source=bench_processes.sh
source "$root/bench/net/bench_processes.sh"
load() { "$bin/voln-load" --port "$1" --connections "$conns" --threads 8 --seconds "$secs" --mix area --radius 300 --spread 1000 | sed -n '2p;3p;5p'; }

echo "machine: $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1 /proc/loadavg), $(date -u +%Y-%m-%d)"
settings="$work/server_settings.xml"
cat >"$settings" <<XML
<Settings><Net><IP value="127.0.0.1"/><Port value="1"/><Ping min="0" max="0"/><ShowClients value="0"/></Net>
<Voln><Size width="200" height="200"/><ShowField value="0"/><Seed value="7"/></Voln><Command><ObjectsLimit value="1000"/></Command></Settings>
XML

for round in $(seq "$rounds"); do
  label=""
  [ "$rounds" = 1 ] || label="round $round: "
  port="$(free_port)"
  mkdir -p "$work/direct" && ln -sfn "$root/build/town/resources" "$work/direct/resources"
  sed "s/<Port value=\"1\"/<Port value=\"$port\"/" "$settings" >"$work/direct/server_settings.xml"
  (cd "$work/direct" && exec "$bin/server" >"$work/direct/out.txt") &
  pids+=("$!")
  python3 "$ports" wait "${pids[-1]}" "$port" 60 || { cat "$work/direct/out.txt"; exit 1; }
  echo "== ${label}one server, no balancer, $conns connections"
  load "$port"
  kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true

  for n in 1 2 4; do
    port="$(free_port)"
    : >"$work/replicas-$n.txt"
    "$root/scripts/replicas" "$n" --port "$port" --settings "$settings" >"$work/replicas-$n.txt" 2>&1 &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 600); do grep -q '^ready:' "$work/replicas-$n.txt" && break; sleep 0.1; done
    grep -q '^ready:' "$work/replicas-$n.txt" || { cat "$work/replicas-$n.txt"; exit 1; }
    sleep 2  # every replica passes its health check
    echo "== ${label}$n replicas behind HAProxy, $conns connections"
    load "$port"
    kill "$pid"; wait "$pid" 2>/dev/null || true
  done
done
