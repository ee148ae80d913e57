#!/usr/bin/env bash
# What a viewer draws after a walk with a small --budget: the title's drawn and
# held objects 20 s after start-up, then after the Up arrow was held for
# SECONDS, on a town of 200 x 200 (pings 20-60 ms). Each viewer named runs in
# turn against one server, on a virtual display of its own.
#   bench/viewer/budget_walk.sh SECONDS BUDGET VIEWER[@FOLDER] ...
# VIEWER is a vexo_9 or vexo_08; it runs from build/town, or from FOLDER.
set -uo pipefail
if [ "${1:-}" = --one ]; then
  # --one VIEWER PORT SECONDS BUDGET TOWN, on the display it was started on
  viewer=$2 port=$3 seconds=$4 budget=$5
  cd "$6" || exit 1
  "$viewer" --server "127.0.0.1:$port" --budget "$budget" >"$TMPDIR/viewer.log" 2>&1 &
  pid=$!
  trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
  window=$(timeout 120 xdotool search --all --sync --pid "$pid" --name '^vexo' | head -n 1)
  counts() { xprop -id "$window" _NET_WM_NAME | sed -n 's/.*\[Объектов = \([0-9]*\) \/ \([0-9]*\)\].*/\1 drawn, \2 held/p'; }
  sleep 20
  echo "$viewer: at start-up $(counts)"
  xdotool keydown Up
  sleep "$seconds"
  xdotool keyup Up
  sleep 10
  echo "$viewer: after the walk $(counts); $(grep -c '^Scene store full' "$TMPDIR/viewer.log") line(s) of a full store"
  exit 0
fi

seconds=$1 budget=$2
shift 2
root="$(cd "$(dirname "$0")/../.." && pwd)"
town="$root/build/town"
self="$root/bench/viewer/$(basename "$0")"
# shellcheck source=../../tests/support/scratch_town.sh
source "$root/tests/support/scratch_town.sh"
scratch_town "$town"
export TMPDIR=$scratch_folder
port=$(scratch_free_port)
scratch_settings "$port" 20 60 200 200 20180504 3000
scratch_start_server "$root/build/bin/server" "$port" server.log || exit 1
echo "machine: $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg); Up held for $seconds s, --budget $budget"
for spec in "$@"; do
  viewer=${spec%%@*} folder=$town
  [ "$spec" = "$viewer" ] || folder=${spec#*@}
  xvfb-run -a -s "-screen 0 1280x1024x24" "$self" --one "$viewer" "$port" "$seconds" "$budget" "$folder"
done
