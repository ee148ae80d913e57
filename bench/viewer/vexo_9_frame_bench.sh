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
# shellcheck source=../../tests/support/scratch_town.sh
source "$source_dir/tests/support/scratch_town.sh"
scratch_town "$town"
# The shipped settings with the seed asked for, whatever build/town holds.
port=$(scratch_free_port)
scratch_settings "$port" 20 60 30 30 "$seed" 3000
scratch_start_server "$bin/server" "$port" server.log || exit 1

"$bin/$edition" --bench --server "127.0.0.1:$port" "$@" >viewer.log 2>&1 &
viewer=$!
scratch_track "$viewer"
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
