#!/usr/bin/env bash
# vexo_08 and vexo_06 as a user runs them, against a real server on a free
# loopback port (fixed seed, default content, no reply delay), on the X display
# of the test run: titles, keys, and the pictures checked on their pixels.
set -u
server=$1 vexo08=$2 vexo06=$3 town=$4
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$town/resources" ] || [ ! -f "$town/Resources.xml" ]; then
  echo "no default content in $town: skipped"
  exit 77
fi
# shellcheck source=../support/scratch_town.sh
source "$here/../support/scratch_town.sh"
require_display
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
free_port() { scratch_free_port; }

scratch_town "$town"
port=$(free_port)
scratch_settings "$port" 0 0 30 30 7 3000
# The town is built before the port listens (hang guard 60 s).
SCRATCH_WAIT=60 scratch_start_server "$server" "$port" server.log || exit 1

# The title of the window whose name starts with $1, once it matches $2 (hang guard 60 s).
title_matching() {
  local window=$1 pattern=$2 title deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    title=$(xprop -id "$window" _NET_WM_NAME 2>/dev/null)
    title=${title#*= \"}
    title=${title%\"}
    if [[ "$title" =~ $pattern ]]; then echo "$title"; return 0; fi
    sleep 0.2
  done
  echo "$title"
  return 1
}
# The first window whose name matches $1. A search can fail when another
# window of the shared display closes meanwhile, so it is tried again (60 s).
find_window() {
  local window deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    window=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.2
  done
  return 1
}
tones() { python3 "$here/png_tones.py" "$1"; }
tone() { local line; line=$(tones "$1"); line=${line#*$2=}; echo "${line%% *}"; }
at_least() { python3 -c "import sys; sys.exit(0 if float('$1') >= float('$2') else 1)"; }

# vexo_08: its title at start-up, then '2' pressed $1 times before the last frame.
run08() {
  local presses=$1 shot=$2 window pid name title
  # Enough frames that the window outlives the search for it: a fast frame
  # made 40 of them end before a loaded machine's search ran.
  "$vexo08" --server "127.0.0.1:$port" --frames 150 --screenshot "$shot" >"$shot.log" 2>&1 &
  pid=$!
  scratch_track "$pid"
  window=$(find_window '^vexo8: ')
  [ -n "$window" ] || { fail "no window titled vexo8"; return; }
  title=$(title_matching "$window" '= [1-9][0-9]* / [1-9][0-9]*\]$') ||
    fail "vexo_08 shows no objects: $title"
  case "$title" in
    'vexo8: ['*'FPS] [MSAAх8] [Normal] [оптимизация: frustum-culling + LoD][Объектов = '*) ;;
    *) fail "vexo_08 start-up title: $title" ;;
  esac
  # Sent to the window itself: other tests on the same display may move the focus.
  for ((i = 0; i < presses; i++)); do xdotool key --window "$window" 2 2>/dev/null; done
  name=Normal
  [ "$presses" = 1 ] && name=Grey
  [ "$presses" = 2 ] && name=Sepia
  title_matching "$window" "\\] \\[$name\\] \\[" >/dev/null || fail "vexo_08 title after $presses x '2': no $name"
  timeout 300 tail --pid=$pid -f /dev/null
  [ -s "$shot" ] || fail "vexo_08 saved no $shot"
}

echo "$(date +%T) vexo_08 runs"
run08 0 normal.png
run08 1 grey.png
run08 2 sepia.png
if [ -s normal.png ] && [ -s grey.png ] && [ -s sepia.png ]; then
  echo "normal: $(tones normal.png)"; echo "grey: $(tones grey.png)"; echo "sepia: $(tones sepia.png)"
  at_least "$(tone normal.png grey)" 0.9 && fail "the normal picture is grey already"
  at_least "$(tone grey.png grey)" 0.99 || fail "after '2' the picture is not grey"
  at_least "$(tone sepia.png sepia)" 0.9 || fail "after '2' twice the picture is not sepia"
  at_least "$(tone sepia.png grey)" 0.1 && fail "the sepia picture is grey"
fi

# vexo_06: the demo scene on white, the upload count in the title.
echo "$(date +%T) vexo_06 runs"
"$vexo06" --server "127.0.0.1:$port" --frames 100 --screenshot demo.png >vexo06.log 2>&1 &
pid=$!
scratch_track "$pid"
window=$(find_window '^vexo6: ')
if [ -z "$window" ]; then
  fail "no window titled vexo6"
else
  title=$(title_matching "$window" '^vexo6: \[[0-9]+ FPS\]\[количество обновлений буферов UBO = [1-9][0-9]*\]$') ||
    fail "vexo_06 title: $title"
  title_matching "$window" 'UBO = [0-9]{2,}\]$' >/dev/null || fail "vexo_06 uploaded no object block: $title"
fi
timeout 300 tail --pid=$pid -f /dev/null
grep -qx 'Welcome to the Voln Server v0.6.7 (May  4 2018)' vexo06.log || fail "vexo_06 printed no greeting"
if [ -s demo.png ]; then
  echo "demo: $(tones demo.png)"
  at_least "$(tone demo.png white)" 0.01 || fail "no white background around the demo scene"
  at_least "$(tone demo.png white)" 0.95 && fail "no demo scene on the white"
else
  fail "vexo_06 saved no screenshot"
fi

# vexo_06 without a server: the failure line, no greeting, a white window.
closed=$(free_port)
timeout 120 "$vexo06" --server "127.0.0.1:$closed" --frames 20 --screenshot alone.png >alone.log 2>&1
grep -qE '^Connection failed : [0-9]+$' alone.log || fail "no 'Connection failed' line: $(tail -n 3 alone.log)"
grep -q 'Welcome' alone.log && fail "a greeting without a server"
if [ -s alone.png ]; then
  at_least "$(tone alone.png white)" 1.0 || fail "the window without a server is not white"
else
  fail "vexo_06 without a server saved no screenshot"
fi

if [ "$failures" -gt 0 ]; then
  for log in server.log vexo06.log normal.png.log; do echo "--- $log (tail)"; tail -n 5 "$log"; done
  exit 1
fi
echo "vexo_08 and vexo_06 end to end: all checks passed"
