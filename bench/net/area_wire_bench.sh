#!/usr/bin/env bash
# The area query over the wire: the server against net_rtree_area_server (the
# same engine, town and records, Area answered by the R*-tree's k nearest),
# both pinned to the same cores, voln-load on other cores, Area R600 with
# ObjectsLimit 100 and 3000 at points over the whole town, the two servers
# started once per cap and interleaved in every round. Each line gives
# replies per second, the server's CPU (user + system) per reply and the
# client's: with too few client cores the client sets the pace.
# Usage: bench/net/area_wire_bench.sh [seconds per run, default 8]
# Environment: SIZE (the field, default 200), SERVER_CORES (default 8-11),
# CLIENT_CORES (default 12-14; one client thread a core), REPEAT (default 2),
# LIMITS (the ObjectsLimit values, default "100 3000").
# Needs a build with the town content in build/town.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$root/build/bin"
secs="${1:-8}"
size="${SIZE:-200}"
cores="${SERVER_CORES:-8-11}"
client_cores="${CLIENT_CORES:-12-14}"
repeat="${REPEAT:-2}"
threads="$(taskset -c "$cores" nproc)"
client_threads="$(taskset -c "$client_cores" nproc)"
# Points over the whole field: a cell is 10.4986 units, the town centred.
spread="$(awk -v s="$size" 'BEGIN { printf "%d", s * 5.2493 }')"
# shellcheck source=bench_processes.sh
source "$root/bench/net/bench_processes.sh"

echo "machine: $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(date -u '+%Y-%m-%d %H:%M'), load $(cut -d' ' -f1-3 /proc/loadavg), town $size x $size, server cores $cores, client cores $client_cores, $repeat rounds of $secs s"
# Each server builds its town once per cap, not once per round (a 1000 x 1000
# town takes a while); both stay up, idle, while the other is measured.
for limit in ${LIMITS:-100 3000}; do
  listen_ports=() spids=()
  for program in server net_rtree_area_server; do
    started="$(date +%s)"
    start_town "$bin/$program" "$cores" "$threads" "$size" 0 0 "$limit" 600
    echo "L$limit, $program: listening after $(($(date +%s) - started)) s"
    listen_ports+=("$port") spids+=("$pid")
  done
  for round in $(seq "$repeat"); do
    for k in 0 1; do
      program="$([ "$k" = 0 ] && echo server || echo net_rtree_area_server)"
      before="$(cpu_ticks "${spids[$k]}")"
      # The client's CPU too: when it, not the server, sets the pace, the
      # replies per second say little about the server.
      client="$(TIMEFORMAT='%U %S'; { time taskset -c "$client_cores" "$bin/voln-load" --port "${listen_ports[$k]}" \
        --threads "$client_threads" --seconds "$secs" --connections 50 --mix area --radius 600 \
        --spread "$spread" > "$work/load.txt" || true; } 2>&1)"
      out="$(cat "$work/load.txt")"
      after="$(cpu_ticks "${spids[$k]}")"
      replies="$(echo "$out" | sed -n 's/^replies \([0-9]*\) .*/\1/p')"
      rate="$(echo "$out" | sed -n 's/^replies [0-9]* (\([0-9]*\)\/s).*/\1/p')"
      cpu="$(awk -v t=$((after - before)) -v r="${replies:-0}" -v hz="$(getconf CLK_TCK)" \
        'BEGIN { printf "%.1f", (r > 0 ? t * 1e6 / hz / r : 0) }')"
      client_cpu="$(echo "$client" | tail -1 | awk -v r="${replies:-0}" '{ printf "%.1f", (r > 0 ? ($1 + $2) * 1e6 / r : 0) }')"
      echo "round $round, L$limit, $program: ${rate:-0} replies/s, $cpu µs CPU per reply (client $client_cpu µs)"
    done
  done
  for p in "${spids[@]}"; do
    kill "$p"
    wait "$p" 2>/dev/null || true
  done
done
