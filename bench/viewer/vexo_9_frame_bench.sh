#!/usr/bin/env bash
# Frame time of vexo_9 on the default town (fixed seed, the start-up camera),
# every anti-aliasing mode next to every culling mode, in one run of the
# viewer: a real server on a free port, the modes switched with the keys, the
# viewer's --bench report at the end.
# usage: vexo_9_frame_bench [SECONDS_PER_MODE]   (from build/bin; runs Xvfb itself when there is no display)
set -u
dwell=${1:-5}
bin=$(cd "$(dirname "$0")" && pwd)
town=$bin/../town
source_dir=@PROJECT_SOURCE_DIR@
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
folder=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$folder"' EXIT
for entry in Resources.xml SHADERS MESHES TEXTURES resources; do ln -s "$town/$entry" "$folder/$entry"; done
cd "$folder"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 - "$town/server_settings.xml" "$port" <<'PY'
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
root = tree.getroot()
def element(path):
    node = root
    for name in path:
        child = node.find(name)
        node = child if child is not None else ET.SubElement(node, name)
    return node
element(["Net", "Port"]).set("value", sys.argv[2])
element(["Net", "ShowClients"]).set("value", "0")
element(["Voln", "Seed"]).set("value", "20180504")
tree.write("server_settings.xml")
PY
"$bin/server" >server.log 2>&1 &
pids+=("$!")
hex=$(printf '%04X' "$port")
until awk -v p=":$hex" '$2 ~ p"$" && $4 == "0A" { f = 1 } END { exit !f }' /proc/net/tcp; do sleep 0.2; done

"$bin/vexo_9" --bench --server "127.0.0.1:$port" >viewer.log 2>&1 &
viewer=$!
pids+=("$viewer")
window=$(timeout 60 xdotool search --sync --pid "$viewer" --name '^vexo9: ' | head -n 1)
title() { xprop -id "$window" _NET_WM_NAME | sed -n 's/.*\[Объектов = [0-9]* \/ \([0-9]*\)\].*/\1/p'; }
# Warm-up: until the object total has not changed for three seconds.
last=-1 stable=0
while [ "$stable" -lt 6 ]; do
  sleep 0.5
  now=$(title)
  if [ "$now" = "$last" ] && [ "${now:-0}" -gt 0 ]; then stable=$((stable + 1)); else stable=0; fi
  last=$now
done
echo "town: $(xprop -id "$window" _NET_WM_NAME | sed 's/.*= "//; s/"$//')"

xdotool mousemove --window "$window" 400 300 windowfocus --sync "$window"
# From MSAA x8 with node culling: four presses of '1' visit every anti-aliasing
# mode, then '2' the next culling mode.
for culling in 1 2 3; do
  for msaa in 1 2 3 4; do
    xdotool key 1
    sleep "$dwell"
  done
  xdotool key 2
  sleep "$dwell"
done
python3 "$source_dir/bench/viewer/close_window.py" "$window"
wait "$viewer"
grep '^Bench' viewer.log
