#!/usr/bin/env bash
# vexo_9 over a slow link: a throttling proxy (throttle_proxy.py) between the
# viewer and a server on a 200 x 200 town. For each rate, the time until the
# whole radius is held, against the bytes sent divided by the rate (how well
# the link is used; goal at most 1.3), and the lost links (goal 0); then one
# run at the first rate with a 15 s stall of the viewer itself (kill -STOP)
# three seconds in (goal: 0 losses). Several viewer builds run in turn,
# interleaved, against the same server. Under a display, from build/bin:
#   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/slow_link [VEXO_9 ...]
# default: this build's vexo_9; RATES in bytes/s (default "150000 30000"; 0:
# unthrottled, for the stall alone).
set -u
bin=$(cd "$(dirname "$0")" && pwd)
proxy="@CMAKE_CURRENT_SOURCE_DIR@/throttle_proxy.py"
# shellcheck source=../../tests/support/scratch_town.sh
source "@PROJECT_SOURCE_DIR@/tests/support/scratch_town.sh"
require_display
viewers=("$@")
[ ${#viewers[@]} -eq 0 ] && viewers=("$bin/vexo_9")
read -r -a rates <<<"${RATES:-150000 30000}"
scratch_town "$bin/../town"
port=$(scratch_free_port)
scratch_settings "$port" 0 0 200 200 20180504 3000
scratch_start_server "$bin/server" "$port" server.log || exit 1

# The objects of the radius the viewer streams (600 around its start, the origin).
expected=$(python3 - "$port" <<'PY'
import socket, struct, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
s.sendall(struct.pack("<HHHIB4f", 0, 1, 1, 17, 3, 0.0, 0.0, 0.0, 600.0))
def read(n):
    b = b""
    while len(b) < n:
        part = s.recv(n - len(b))
        if not part:
            sys.exit("the server closed")
        b += part
    return b
read(11)
(count,) = struct.unpack("<I", read(4))
nodes = read(36 * count)
print(sum(struct.unpack_from("<I", nodes, 36 * i + 28)[0] for i in range(count)))
PY
)
echo "town 200 x 200, seed 20180504: $expected objects within 600 of the start"

# One run: viewer, rate, stall seconds (0: none). Prints one line of figures.
run() {
  local viewer=$1 rate=$2 stall=$3
  local dir link stats out limit start now line t bytes held vpid ppid stalled=0 lost
  dir=$(mktemp -d "${TMPDIR:-/tmp}/slow-link.XXXXXX")
  for entry in Resources.xml SHADERS MESHES TEXTURES; do ln -s "$(dirname "$viewer")/../town/$entry" "$dir/$entry"; done
  link=$(scratch_free_port)
  stats=$dir/stats
  out=$dir/viewer.log
  python3 "$proxy" "$link" "$port" "$rate" "$stats" &
  ppid=$!
  python3 "@PROJECT_SOURCE_DIR@/tests/support/ports.py" wait "$ppid" "$link" 30 || { echo "proxy did not start"; return; }
  (cd "$dir" && exec "$viewer" --server "127.0.0.1:$link" >"$out" 2>&1) &
  vpid=$!
  # Twice the time the needed bytes take at this rate, and half a minute.
  limit=$((30 + stall))
  [ "$rate" -gt 0 ] && limit=$((expected * 96 * 2 / rate + limit))
  start=$(date +%s.%N)
  t="" held=0 bytes=0
  while :; do
    sleep 0.2
    now=$(date +%s.%N)
    line=$(tail -n 1 "$stats" 2>/dev/null)
    [ -n "$line" ] && read -r t bytes held <<<"$line"
    if [ "$stall" -gt 0 ] && [ "$stalled" = 0 ] && [ -n "$t" ] && awk "BEGIN{exit !($t >= 3)}"; then
      # A few seconds after it, so that a time-out it declares is seen.
      kill -STOP "$vpid"; sleep "$stall"; kill -CONT "$vpid"; stalled=1; sleep 3
    fi
    [ "${held:-0}" -ge "$expected" ] && { [ "$stall" = 0 ] || [ "$stalled" = 1 ]; } && break
    awk "BEGIN{exit !($now - $start > $limit)}" && { t="-"; break; }
    kill -0 "$vpid" 2>/dev/null || { t="ended"; break; }
  done
  kill "$vpid" "$ppid" 2>/dev/null
  wait "$vpid" "$ppid" 2>/dev/null
  lost=$(grep -c "Server connection lost" "$out")
  if [ "$t" = "-" ] || [ "$t" = "ended" ]; then
    printf "%-40s %7s B/s stall %2s s: radius not held (%s of %s objects after %s s), %s lost\n" \
      "$viewer" "$rate" "$stall" "$held" "$expected" "$limit" "$lost"
  elif [ "$rate" -eq 0 ]; then
    printf "%-40s unthrottled stall %2s s: radius held in %6.1f s, %s bytes; %s lost\n" \
      "$viewer" "$stall" "$t" "$bytes" "$lost"
  else
    awk -v v="$viewer" -v r="$rate" -v s="$stall" -v t="$t" -v b="$bytes" -v n="$expected" -v l="$lost" 'BEGIN {
      printf "%-40s %7s B/s stall %2s s: radius held in %6.1f s; %9d bytes / rate = %6.1f s (%.2fx); needed %6.1f s (%.2fx); %s lost\n",
        v, r, s, t, b, b / r, t / (b / r), n * 96 / r, t / (n * 96 / r), l }'
  fi
  rm -rf "$dir"
}

for rate in "${rates[@]}"; do
  for viewer in "${viewers[@]}"; do run "$viewer" "$rate" 0; done
done
for viewer in "${viewers[@]}"; do run "$viewer" "${rates[0]}" 15; done
