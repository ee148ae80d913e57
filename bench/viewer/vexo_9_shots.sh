#!/usr/bin/env bash
# Screenshots of vexo_9 on the default town (fixed seed): a view from above at
# about 45 degrees for the README, and a top-down one (pitch 85) for checking
# that the road pieces join.
# usage: vexo_9_shots [OUT_FOLDER] [FRAMES]   (from build/bin; runs Xvfb itself when there is no display)
set -u
out=$(cd "${1:-.}" && pwd)
frames=${2:-120}
bin=$(cd "$(dirname "$0")" && pwd)
town=$bin/../town
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
folder=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$folder"' EXIT
for entry in Resources.xml SHADERS MESHES TEXTURES resources; do ln -s "$town/$entry" "$folder/$entry"; done
cd "$folder"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed -e "s/<Port value=\"[0-9]*\"/<Port value=\"$port\"/" -e 's#<ShowField value="1"/>#<ShowField value="0"/><Seed value="20180504"/>#' \
  "$town/server_settings.xml" >server_settings.xml
"$bin/server" >server.log 2>&1 &
pids+=("$!")
hex=$(printf '%04X' "$port")
until awk -v p=":$hex" '$2 ~ p"$" && $4 == "0A" { f = 1 } END { exit !f }' /proc/net/tcp; do sleep 0.2; done

# One run: pitch raised by drag pixels / 2 degrees, then the eye moved back by
# 1.5 units a wheel step; the last of the frames is saved.
shot() {  # file, drag pixels, wheel steps
  "$bin/vexo_9" --server "127.0.0.1:$port" --frames "$frames" --screenshot "$out/$1" >"$1.log" 2>&1 &
  local viewer=$! window y
  pids+=("$viewer")
  window=$(timeout 60 xdotool search --sync --pid "$viewer" --name '^vexo9: ' | head -n 1)
  # The viewer samples the pointer once a frame: hold each position a while.
  xdotool mousemove --window "$window" 400 50
  sleep 2
  xdotool mousedown 3
  for ((y = 50; y < 50 + $2; y += 25)); do xdotool mousemove --window "$window" 400 $((y + 25)); sleep 1; done
  xdotool mouseup 3
  xdotool mousemove --window "$window" 400 300 windowfocus --sync "$window"
  xdotool click --repeat "$3" --delay 20 5
  wait "$viewer"
}
shot vexo_9.png 50 40     # pitch about 45, distance 90
shot vexo_9_top.png 150 60  # pitch 85, distance 120
ls -l "$out"/vexo_9*.png
