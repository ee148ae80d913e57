#!/usr/bin/env bash
# Frame times of vexo_9, vexo_08 and vexo_06 side by side: one server on a free
# loopback port (fixed seed, default content), the same start-up camera, the
# server's reply delay at 0 and at 50 ms. vexo_06 draws the demo scene.
# Run on an X display (xvfb-run); prints one table row per edition and delay.
set -u
bin=$1 town=$2 frames=${3:-60}
# shellcheck source=../../tests/support/scratch_town.sh
source "$(dirname "$0")/../../tests/support/scratch_town.sh"
scratch_town "$town"

start_server() {
  local ping=$1
  port=$(scratch_free_port)
  scratch_settings "$port" "$ping" "$ping" 30 30 7 3000
  SCRATCH_WAIT=60 scratch_start_server "$bin/server" "$port" "server_$ping.log"
  server_pid=${scratch_pids[-1]}
}

printf '%-8s %-8s %8s %10s %10s %10s %12s\n' edition ping frames "mean ms" "p50 ms" "p99 ms" "culling ms"
for ping in 0 50; do
  start_server "$ping" || { echo "server did not start"; exit 1; }
  for edition in vexo_9 vexo_08 vexo_06; do
    line=$(timeout 600 "$bin/$edition" --server "127.0.0.1:$port" --frames "$frames" --bench 2>&1 | grep '^Bench:')
    # "Bench: frames N, frame time mean A ms, p50 B ms, p99 C ms; BuildVisibleList mean D ms"
    read -r n mean p50 p99 cull < <(echo "$line" |
      sed -E 's/.*frames ([0-9]+), frame time mean ([0-9.]+) ms, p50 ([0-9.]+) ms, p99 ([0-9.]+) ms; BuildVisibleList mean ([0-9.]+) ms.*/\1 \2 \3 \4 \5/')
    printf '%-8s %-8s %8s %10s %10s %10s %12s\n' "$edition" "$ping" "$n" "$mean" "$p50" "$p99" "$cull"
  done
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  server_pid=
done
