#!/usr/bin/env bash
# vexo_9 as a user runs it, on the X display of the test run.
#   offline: no server at the address; the window runs on with an empty town.
#   stream:  a real server on a free port; greeting, title counts, keys, screenshot.
#   walk:    a town of 150 x 150; holding the Up arrow grows the node total.
#   restart: the server is killed under the running viewer and started again:
#            the viewer reconnects, greets again, keeps what it held, streams on.
# usage: vexo_9_stream_test.sh MODE VEXO_9 SERVER RUNTIME_FOLDER
set -u
mode=$1 viewer=$2 server=$3 town=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/scratch_town.sh
source "$here/../support/scratch_town.sh"
require_display
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  if [ "$failures" -gt 0 ]; then
    for log in "$scratch_folder"/*.log; do echo "--- $log (tail)"; tail -n 15 "$log"; done
    exit 1
  fi
  echo "vexo_9 $mode: all checks passed"
  exit 0
}

free_port() { scratch_free_port; }

# The viewer's run-time files, shared read-only with the build's folder.
scratch_town "$town"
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
  scratch_track "$viewer_pid"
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
  scratch_settings "$port" 10 30 "$1" "$2" 20180504 100
  run_server server.log
}

run_server() {  # log file; sets server_pid
  scratch_start_server "$server" "$port" "$1" || { fail "server never listened on $port"; finish; }
  server_pid=${scratch_pids[-1]}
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
restart)
  start_server 150 150
  start_viewer restart.log --server "127.0.0.1:$port"
  wait_for_counts 120 '$2 > 0 && $4 > 0' >/dev/null || fail "no nodes or objects before the restart"
  sleep 3
  read -r _ nodes_before _ objects_before <<<"$(counts_of "$(title_of "$window")")"
  kill "$server_pid"; wait "$server_pid" 2>/dev/null
  deadline=$((SECONDS + 30))
  until grep -q '^Server connection lost (' restart.log; do
    [ $SECONDS -lt $deadline ] || { fail "no line for the lost server"; break; }
    sleep 0.2
  done
  # A few attempts against no server at all.
  sleep 3
  kill -0 "$viewer_pid" 2>/dev/null || fail "the viewer ended with its server"
  run_server server2.log
  deadline=$((SECONDS + 60))
  until grep -qx 'Connected to the server again' restart.log; do
    [ $SECONDS -lt $deadline ] || { fail "never connected again"; break; }
    sleep 0.2
  done
  [ "$(grep -c '^Server connection lost (' restart.log)" = 1 ] || fail "not one line for the loss"
  [ "$(grep -c "^Reconnecting to 127.0.0.1:$port " restart.log)" = 1 ] || fail "not one line for reconnecting"
  [ "$(grep -cx 'Welcome to the Voln Server v0.6.7 (May  4 2018)' restart.log)" = 2 ] || fail "the greeting not repeated"
  title=$(wait_for_counts 30 "\$2 >= $nodes_before && \$4 >= $objects_before") ||
    fail "the store was not kept: $title, before $nodes_before nodes $objects_before objects"
  xdotool keydown Up
  sleep 6
  xdotool keyup Up
  title=$(wait_for_counts 90 "\$2 > $nodes_before") || fail "no streaming after the restart: $title"
  ;;
*)
  echo "unknown mode $mode"; exit 2 ;;
esac
finish
