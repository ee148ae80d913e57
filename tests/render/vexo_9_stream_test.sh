#!/usr/bin/env bash
# vexo_9 as a user runs it, on the X display of the test run.
#   offline: no server at the address; the window runs on with an empty town.
#   stream:  a real server on a free port; greeting, title counts, keys, screenshot.
#   walk:    a town of 150 x 150; holding the Up arrow grows the node total.
# usage: vexo_9_stream_test.sh MODE VEXO_9 SERVER RUNTIME_FOLDER
set -u
mode=$1 viewer=$2 server=$3 town=$4
here=$(cd "$(dirname "$0")" && pwd)
folder=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$folder"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  if [ "$failures" -gt 0 ]; then
    for log in "$folder"/*.log; do echo "--- $log (tail)"; tail -n 15 "$log"; done
    exit 1
  fi
  echo "vexo_9 $mode: all checks passed"
  exit 0
}

ports=$(cd "$(dirname "$0")/../support" && pwd)/ports.py
free_port() { python3 "$ports" free; }

# The viewer's run-time files, shared read-only with the build's folder.
for entry in Resources.xml SHADERS MESHES TEXTURES resources; do
  [ -e "$town/$entry" ] && ln -s "$town/$entry" "$folder/$entry"
done
cd "$folder"
if [ ! -e Resources.xml ]; then
  printf '<?xml version="1.0"?>\n<Resources><Models/></Resources>\n' >Resources.xml
fi

# The title as the window manager reads it (UTF-8).
title_of() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
# "[Узлов = a / b] [Объектов = c / d]" -> "a b c d"
counts_of() { sed -n 's/.*\[Узлов = \([0-9]*\) \/ \([0-9]*\)\] \[Объектов = \([0-9]*\) \/ \([0-9]*\)\].*/\1 \2 \3 \4/p' <<<"$1"; }

start_viewer() {  # log file, then options
  local log=$1; shift
  "$viewer" "$@" >"$log" 2>&1 &
  viewer_pid=$!
  pids+=("$viewer_pid")
  window=$(timeout 60 xdotool search --all --sync --pid "$viewer_pid" --name '^vexo9: ' | head -n 1)
  [ -n "$window" ] || fail "no window titled vexo9"
}

# Waits until the title's counts satisfy a test on "a b c d"; echoes the last title.
wait_for_counts() {  # seconds, awk condition on $1..$4
  local deadline=$((SECONDS + $1)) title=
  while [ $SECONDS -lt $deadline ]; do
    title=$(title_of "$window")
    if counts_of "$title" | awk "{ exit !($2) }"; then echo "$title"; return 0; fi
    sleep 0.5
  done
  echo "$title"
  return 1
}

# Waits until the title holds a text; echoes the last title.
wait_for_title() {  # seconds, text
  local deadline=$((SECONDS + $1)) title=
  while [ $SECONDS -lt $deadline ]; do
    title=$(title_of "$window")
    case "$title" in *"$2"*) echo "$title"; return 0 ;; esac
    sleep 0.3
  done
  echo "$title"
  return 1
}

start_server() {  # width height
  port=$(free_port)
  cat >server_settings.xml <<XML
<?xml version="1.0"?>
<Settings>
  <Net><Ping min="10" max="30"/><IP value="127.0.0.1"/><Port value="$port"/><ShowClients value="0"/></Net>
  <Voln><Size width="$1" height="$2"/><ShowField value="0"/><Seed value="20180504"/></Voln>
  <Command><ObjectsLimit value="100"/></Command>
  <Probabilities><Hydrant probability="0.3"/><Roof probability="0.5"/></Probabilities>
</Settings>
XML
  "$server" >server.log 2>&1 &
  pids+=("$!")
  # Listening: the server's own socket on the port (hang guard 300 s).
  python3 "$ports" wait "$!" "$port" 300 || { fail "server never listened on $port"; finish; }
}

case "$mode" in
offline)
  port=$(free_port)
  start_viewer offline.log --server "127.0.0.1:$port"
  title=$(wait_for_counts 20 '$1 == 0 && $2 == 0 && $3 == 0 && $4 == 0') || fail "counts not zero: $title"
  sleep 1
  kill -0 "$viewer_pid" 2>/dev/null || fail "the viewer ended without a server"
  grep -qx "Connection failed : 111" offline.log || fail "no 'Connection failed : 111'"
  grep -qx "Connection is not established" offline.log || fail "no 'Connection is not established'"
  ;;
stream)
  start_server 20 20
  start_viewer stream.log --server "127.0.0.1:$port"
  title=$(wait_for_counts 120 '$2 > 0 && $4 > 0 && $3 > 0') || fail "no nodes or objects in the title: $title"
  grep -qx "Welcome to the Voln Server v0.6.7 (May  4 2018)" stream.log || fail "no greeting in the log"
  case "$title" in *"[MSAAх8][frustum-culling + nodes]"*) ;; *) fail "start-up modes: $title" ;; esac
  xdotool mousemove --window "$window" 400 300 windowfocus --sync "$window" key 1
  title=$(wait_for_title 60 "[MSAA off][frustum-culling + nodes]") || fail "key 1: $title"
  xdotool key 2
  title=$(wait_for_title 60 "[MSAA off][отключена]") || fail "key 2: $title"
  kill "$viewer_pid"; wait "$viewer_pid" 2>/dev/null

  # A frame of the streamed town: sky in the top band, town in the bottom one.
  timeout 300 "$viewer" --server "127.0.0.1:$port" --frames 60 --screenshot shot.png >shot.log 2>&1
  [ $? = 0 ] || fail "the screenshot run did not end with code 0"
  if [ -s shot.png ]; then
    mapfile -t bands < <(python3 "$here/png_bands.py" shot.png 4)
    read -r tr tg tb <<<"${bands[0]}"
    read -r br bg bb <<<"${bands[3]}"
    [ "$tb" -gt "$tr" ] || fail "top band is not sky-blue: ${bands[0]}"
    diff=$(( (tr - br) * (tr - br) + (tg - bg) * (tg - bg) + (tb - bb) * (tb - bb) ))
    [ "$diff" -gt 900 ] || fail "bottom band looks like the top one: ${bands[3]} vs ${bands[0]}"
    [ -n "${SHOT_COPY:-}" ] && cp shot.png "$SHOT_COPY"
  else
    fail "no screenshot"
  fi
  ;;
walk)
  start_server 150 150
  start_viewer walk.log --server "127.0.0.1:$port"
  title=$(wait_for_counts 120 '$2 > 0') || fail "no nodes: $title"
  # The first batches have settled once the node total holds for two seconds
  # (hang guard 240 s); then walk forward for 8 seconds.
  before=-1
  for _ in $(seq 120); do
    read -r _ now _ _ <<<"$(counts_of "$(title_of "$window")")"
    [ "$now" = "$before" ] && break
    before=$now
    sleep 2
  done
  xdotool keydown Up
  sleep 8
  xdotool keyup Up
  title=$(wait_for_counts 90 "\$2 > $before") || fail "node total stayed at $before: $title"
  ;;
*)
  echo "unknown mode $mode"; exit 2 ;;
esac
finish
