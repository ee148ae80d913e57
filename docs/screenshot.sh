#!/usr/bin/env bash
# Makes docs/screenshot.png: vexo_9 on the default town under a virtual display,
# the camera zoomed out with the wheel and tilted down with the right button.
#   docs/screenshot.sh [OUT.png]     (after scripts/build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/screenshot.png}")
build=$root/build
town=$build/town
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait; rm -rf "$work"' EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ln -s "$town/resources" "$work/resources"
sed "s/\(<Port[^>]*value=\"\)[^\"]*\"/\1$port\"/" "$town/server_settings.xml" >"$work/server_settings.xml"
(cd "$work" && exec "$build/bin/server") >"$work/server.log" 2>&1 &
pids+=($!)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
hex=$(printf '%04X' "$port")
for _ in $(seq 300); do
  [ -s "$work/display" ] && awk -v p=":$hex" '$2 ~ p"$" && $4 == "0A" { f = 1 } END { exit !f }' /proc/net/tcp && break
  sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"

cd "$town"
"$build/bin/vexo_9" --server "127.0.0.1:$port" --frames "${FRAMES:-400}" --screenshot "$out" >"$work/viewer.log" 2>&1 &
viewer=$!
pids+=($viewer)
window=$(timeout 30 xdotool search --sync --pid "$viewer" --name '^vexo9' | head -n 1)
sleep 1
xdotool mousemove --window "$window" 400 300
for _ in $(seq 40); do xdotool click 5; sleep 0.05; done
xdotool mousedown 3
for i in $(seq 10); do xdotool mousemove --window "$window" 400 $((300 + 6 * i)); sleep 0.1; done
xdotool mouseup 3
wait "$viewer"
echo "screenshot in $out"
