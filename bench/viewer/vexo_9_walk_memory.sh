#!/usr/bin/env bash
# Held objects and resident memory of vexo_9 while the Up arrow is held, on a
# large town: the start-up figures once the title's counts rest, then a row
# every 5 s. Each viewer named runs at the same time on a virtual display of
# its own against one server, so they share the machine's load.
#   bench/viewer/vexo_9_walk_memory.sh SECONDS SIZE VEXO_9[@FOLDER] ...
# A viewer runs from build/town, or from FOLDER (its own shaders, say).
# Needs a build (scripts/build) with the town content in build/town.
set -euo pipefail
if [ "${1:-}" = --one ]; then
  # One viewer on the display it was started on: --one NAME VEXO_9 PORT SECONDS TOWN
  name=$2 viewer=$3 port=$4 seconds=$5 town=$6
  cd "$town"
  "$viewer" --server "127.0.0.1:$port" >"$TMPDIR/$name.log" 2>&1 &
  pid=$!
  trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
  window=$(timeout 120 xdotool search --all --sync --pid "$pid" --name '^vexo9: ' | head -n 1)
  counts() { xprop -id "$window" _NET_WM_NAME | sed -n 's/.*\[Узлов = [0-9]* \/ \([0-9]*\)\] \[Объектов = [0-9]* \/ \([0-9]*\)\].*/\1 \2/p'; }
  rss() { awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }
  row() { read -r n o <<<"$(counts)"; echo "$name,$1,$n,$o,$(rss)"; }
  # Start-up: the counts rest for 10 s.
  last="" since=$SECONDS deadline=$((SECONDS + 600))
  while [ $SECONDS -lt $deadline ]; do
    now=$(counts)
    if [ "$now" != "$last" ]; then last=$now since=$SECONDS; elif [ -n "$now" ] && [ $((SECONDS - since)) -ge 10 ]; then break; fi
    sleep 1
  done
  row 0
  xdotool keydown Up
  for t in $(seq 5 5 "$seconds"); do sleep 5; row "$t"; done
  xdotool keyup Up
  sleep 10
  row "$seconds+10"
  echo "$name: $(grep -c '^Scene store full' "$TMPDIR/$name.log" || true) line(s) of a full store"
  exit 0
fi

seconds=$1 size=$2
shift 2
root="$(cd "$(dirname "$0")/../.." && pwd)"
town="$root/build/town"
self="$root/bench/viewer/$(basename "$0")"  # the scratch folder becomes the working directory
# The shared helper's clean-up must run whole, whatever fails before it.
set +e
# shellcheck source=../../tests/support/scratch_town.sh
source "$root/tests/support/scratch_town.sh"
scratch_town "$town"
export TMPDIR=$scratch_folder
port=$(scratch_free_port)
# The shipped settings at this size, with the README's seed.
scratch_settings "$port" 20 60 "$size" "$size" 20180504 3000
start=$SECONDS
SCRATCH_WAIT=600 scratch_start_server "$root/build/bin/server" "$port" server.log || exit 1
echo "machine: $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg); town $size x $size built in $((SECONDS - start)) s"
echo "viewer,seconds,nodes held,objects held,RSS MiB"
i=0 viewers=()
for spec in "$@"; do
  i=$((i + 1))
  viewer=${spec%%@*} folder=$town
  [ "$spec" = "$viewer" ] || folder=${spec#*@}
  xvfb-run -a -s "-screen 0 1280x1024x24" "$self" --one "viewer$i" "$viewer" "$port" "$seconds" "$folder" &
  scratch_track "$!"
  viewers+=("$!")
done
for p in "${viewers[@]}"; do wait "$p" || true; done
