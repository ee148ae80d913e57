#!/usr/bin/env bash
# Cost of the metrics endpoint: replies per second and the server's CPU per
# reply with Net/Metrics on and off, Area R600 L100 (9,615-byte replies), ping
# 0, 50 connections. Both servers run pinned to the same cores (SERVER_CPUS,
# default 5-7) and the load elsewhere (LOAD_CPUS, default 8-10); the runs of
# the two alternate, on first in every other round, so the machine's load
# falls on both alike. With metrics on, a scrape every second meanwhile, as a
# Prometheus would.
# Usage: bench/net/metrics_bench.sh [seconds per run, default 10] [rounds, default 6]
# BASE_BUILD=DIR adds a third server, DIR/bin/server (an older build, such as
# main's before the metrics), to every round.
# Needs a build (scripts/build) with the town content in build/town.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$root/build/bin"
secs="${1:-10}"
rounds="${2:-6}"
server_cpus="${SERVER_CPUS:-5-7}"
load_cpus="${LOAD_CPUS:-8-10}"
# shellcheck source=bench_processes.sh
source "$root/bench/net/bench_processes.sh"

# start NAME METRICS_LINE [BIN]: a server (default town, Seed 20180504) on a fresh
# port; sets port_NAME and pid_NAME.
start() {
  local name=$1 metrics=$2 server=${3:-$bin/server} port dir
  port="$(free_port)"
  dir="$work/$name"
  mkdir -p "$dir" && ln -s "$root/build/town/resources" "$dir/resources"
  cat > "$dir/server_settings.xml" <<XML
<Settings><Net><IP value="127.0.0.1"/><Port value="$port"/><Ping min="0" max="0"/>$metrics</Net>
<Voln><Size width="30" height="30"/><Seed value="20180504"/></Voln><Command><ObjectsLimit value="100"/></Command></Settings>
XML
  (cd "$dir" && exec taskset -c "$server_cpus" "$server" > "$dir/out.txt") &
  local pid=$!
  pids+=("$pid")
  wait_port "$pid" "$port" 60
  printf -v "port_$name" %s "$port"
  printf -v "pid_$name" %s "$pid"
}

metrics_port="$(free_port)"
start off ""
start on "<Metrics ip=\"127.0.0.1\" port=\"$metrics_port\"/>"
names="off on"
if [ -n "${BASE_BUILD:-}" ]; then
  start base "" "$BASE_BUILD/bin/server"
  names="off on base"
fi

# run NAME: one load run; prints "NAME replies/s µs-per-reply".
run() {
  local name=$1 port pid before after out replies scraper=""
  port="port_$name"; pid="pid_$name"
  if [ "$name" = on ]; then
    (while :; do curl -s -o /dev/null "http://127.0.0.1:$metrics_port/metrics"; sleep 1; done) &
    scraper=$!
  fi
  before="$(cpu_ticks "${!pid}")"
  out="$(taskset -c "$load_cpus" "$bin/voln-load" --port "${!port}" --seconds "$secs" --connections 50 \
    --mix area --radius 600 --spread 100 || true)"
  after="$(cpu_ticks "${!pid}")"
  [ -z "$scraper" ] || { kill "$scraper"; wait "$scraper" 2>/dev/null || true; }
  replies="$(echo "$out" | sed -n 's/^replies \([0-9]*\) .*/\1/p')"
  awk -v n="$name" -v r="$replies" -v s="$secs" -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%s %.0f %.2f\n", n, r / s, (r > 0 ? t * 1e6 / hz / r : 0) }'
}

echo "machine: $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(date -u +%Y-%m-%d)," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg), server on cores $server_cpus, load on $load_cpus"
echo "== Area R600 L100 (9,615 B), ping 0, 50 connections, $rounds rounds of $secs s each way"
results="$work/results"
for round in $(seq "$rounds"); do
  if [ $((round % 2)) = 1 ]; then order=$names; else order=$(echo "$names" | tr ' ' '\n' | tac | tr '\n' ' '); fi
  for name in $order; do run "$name" | tee -a "$results"; done
done
curl -s "http://127.0.0.1:$metrics_port/metrics" | grep -E '^town_requests_total\{type="Area"\}' || true
# Medians of each, and on against off.
python3 - "$results" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, rate, cpu = line.split()
    runs.setdefault(name, []).append((float(rate), float(cpu)))
med = {k: (statistics.median(r for r, _ in v), statistics.median(c for _, c in v)) for k, v in runs.items()}
for k in med:
    print(f"median {k}: {med[k][0]:.0f} replies/s, {med[k][1]:.2f} µs CPU per reply")
# The same round's runs follow each other: their ratios cancel the machine's
# drift between rounds better than the medians do.
for k in med:
    if k == "off":
        continue
    rates = [a[0] / b[0] for a, b in zip(runs[k], runs["off"])]
    cpus = [a[1] / b[1] for a, b in zip(runs[k], runs["off"])]
    print(f"{k}/off: replies/s {(med[k][0] / med['off'][0] - 1) * 100:+.1f}%, "
          f"CPU per reply {(med[k][1] / med['off'][1] - 1) * 100:+.1f}% (medians); median of the rounds' ratios: "
          f"replies/s {(statistics.median(rates) - 1) * 100:+.1f}%, CPU per reply {(statistics.median(cpus) - 1) * 100:+.1f}%")
PY
