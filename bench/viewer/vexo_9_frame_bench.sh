#!/usr/bin/env bash
# Frame time of vexo_9 on the default town (fixed seed, the start-up camera),
# every anti-aliasing mode next to every culling mode, in one run of the
# viewer: a real server on a free port, the modes switched with the keys, the
# viewer's --bench report at the end.
# usage: vexo_9_frame_bench [SECONDS_PER_MODE [SEED [EDITION [VIEWER_OPTION...]]]]
#   (from build/bin; runs Xvfb itself when there is no display)
#   SEED defaults to 20180504, EDITION to vexo_9 (or vexo_08); the options go to
#   the viewer (--sampling trilinear). CULLING=start visits the anti-aliasing
#   modes in the start-up culling mode only.
set -u
dwell=${1:-5}
seed=${2:-20180504}
edition=${3:-vexo_9}
shift $(($# < 3 ? $# : 3))
case "$edition" in
  vexo_9) title_prefix='^vexo9: ' culling_key=2 ;;
  vexo_08) title_prefix='^vexo8: ' culling_key=3 ;;
  *) echo "vexo_9_frame_bench: EDITION is vexo_9 or vexo_08" >&2; exit 2 ;;
esac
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
python3 - "$town/server_settings.xml" "$port" "$seed" <<'PY'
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
element(["Voln", "Seed"]).set("value", sys.argv[3])
tree.write("server_settings.xml")
PY
"$bin/server" >server.log 2>&1 &
pids+=("$!")
hex=$(printf '%04X' "$port")
until awk -v p=":$hex" '$2 ~ p"$" && $4 == "0A" { f = 1 } END { exit !f }' /proc/net/tcp; do sleep 0.2; done

"$bin/$edition" --bench --server "127.0.0.1:$port" "$@" >viewer.log 2>&1 &
viewer=$!
pids+=("$viewer")
window=$(timeout 60 xdotool search --sync --pid "$viewer" --name "$title_prefix" | head -n 1)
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
grep '^Texture sampling' viewer.log
echo "llvmpipe threads: $(grep -l '^llvmpipe' /proc/"$viewer"/task/*/comm 2>/dev/null | wc -l), cores allowed: $(nproc)"
# From MSAA x8 with the first culling mode: four presses of '1' visit every
# anti-aliasing mode, then the culling key the next culling mode.
cullings=3
[ "${CULLING:-all}" = start ] && cullings=1
for culling in $(seq "$cullings"); do
  for msaa in 1 2 3 4; do
    xdotool key 1
    sleep "$dwell"
  done
  [ "$cullings" = 1 ] && break
  xdotool key "$culling_key"
  sleep "$dwell"
done
python3 "$source_dir/bench/viewer/close_window.py" "$window"
wait "$viewer"
grep '^Bench' viewer.log
