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
work="$(mktemp -d)"
export TMPDIR=$work
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/server" && ln -s "$town/resources" "$work/server/resources"
sed -e "s|<Port value=\"[0-9]*\"/>|<Port value=\"$port\"/>|" -e 's|<ShowField value="1"/>|<ShowField value="0"/>|' \
  -e "s|<Size width=\"[0-9]*\" height=\"[0-9]*\"/>|<Size width=\"$size\" height=\"$size\"/><Seed value=\"20180504\"/>|" \
  "$town/server_settings.xml" >"$work/server/server_settings.xml"
(cd "$work/server" && exec "$root/build/bin/server" >server.log 2>&1) &
pids+=("$!")
start=$SECONDS
for _ in $(seq 3000); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.2; done
echo "machine: $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg); town $size x $size built in $((SECONDS - start)) s"
echo "viewer,seconds,nodes held,objects held,RSS MiB"
i=0
for spec in "$@"; do
  i=$((i + 1))
  viewer=${spec%%@*} folder=$town
  [ "$spec" = "$viewer" ] || folder=${spec#*@}
  xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --one "viewer$i" "$viewer" "$port" "$seconds" "$folder" &
  pids+=("$!")
done
for p in "${pids[@]:1}"; do wait "$p" || true; done
