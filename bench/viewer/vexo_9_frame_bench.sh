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
# shellcheck source=../../tests/support/scratch_town.sh
source "$source_dir/tests/support/scratch_town.sh"
scratch_town "$town"
# The shipped settings with a fixed seed, whatever build/town holds.
port=$(scratch_free_port)
scratch_settings "$port" 20 60 30 30 20180504 3000
scratch_start_server "$bin/server" "$port" server.log || exit 1

"$bin/vexo_9" --bench --server "127.0.0.1:$port" >viewer.log 2>&1 &
viewer=$!
scratch_track "$viewer"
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
