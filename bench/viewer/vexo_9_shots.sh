#!/usr/bin/env bash
# Screenshots of vexo_9 on the default town (the shipped seed): the start view
# as the viewer opens on it, for the README, and a top-down one (pitch 85) for
# checking that the road pieces join. Both at the window's full size (on a
# software rasterizer the viewer would otherwise draw at a reduced scale).
# usage: vexo_9_shots [OUT_FOLDER] [FRAMES]   (from build/bin; runs Xvfb itself when there is no display)
set -u
usage() {
  cat <<'TEXT'
Usage: vexo_9_shots [OUT_FOLDER] [FRAMES]

Serves the default town with a fixed seed and saves two vexo_9 screenshots into
OUT_FOLDER (default .): a view from above at about 45 degrees and a top-down one,
each after FRAMES frames (default 120). Runs Xvfb itself when there is no display.

  --help     show this text and end
  --version  show the version and end
TEXT
}
for arg in "$@"; do
  case "$arg" in
    --help) usage; exit 0 ;;
    --version) echo "vexo_9_shots (town) @PROJECT_VERSION@"; exit 0 ;;
    -*) echo "vexo_9_shots: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done
[ -d "${1:-.}" ] || { echo "vexo_9_shots: the folder '${1:-.}' does not exist" >&2; exit 2; }
out=$(cd "${1:-.}" && pwd)
[ -w "$out" ] || { echo "vexo_9_shots: the folder '$out' is not writable" >&2; exit 2; }
frames=${2:-120}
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
scratch_settings "$port" 20 60 30 30 42 3000
scratch_start_server "$bin/server" "$port" server.log || exit 1

# One run: pitch raised by drag pixels / 2 degrees, then the eye moved back by
# 1.5 units a wheel step; the last of the frames is saved.
shot() {  # file, drag pixels, wheel steps
  "$bin/vexo_9" --server "127.0.0.1:$port" --scene-scale 1 --frames "$frames" --screenshot "$out/$1" >"$1.log" 2>&1 &
  local viewer=$! window y
  scratch_track "$viewer"
  window=$(timeout 60 xdotool search --sync --pid "$viewer" --name '^vexo9: ' | head -n 1)
  # The viewer samples the pointer once a frame: hold each position a while.
  if [ "$2" -gt 0 ]; then
    xdotool mousemove --window "$window" 400 50
    sleep 2
    xdotool mousedown 3
    for ((y = 50; y < 50 + $2; y += 25)); do xdotool mousemove --window "$window" 400 $((y + 25)); sleep 1; done
    xdotool mouseup 3
  fi
  xdotool mousemove --window "$window" 400 300 windowfocus --sync "$window"
  [ "$3" -gt 0 ] && xdotool click --repeat "$3" --delay 20 5
  wait "$viewer"
}
shot vexo_9.png 0 0       # the start view
shot vexo_9_top.png 150 60  # pitch 85, distance 120
ls -l "$out"/vexo_9*.png
