#!/usr/bin/env bash
# The hostile soak against one server build, or several side by side (one
# after the other, the same load each): never-readers, half-sent requests,
# pipeliners and prompt readers under one memory budget. One line per build.
#   bench/soak/run_hostile_soak.sh [--budget MiB] [--ping MIN MAX] [--seconds N]
#        [--clients NEVER HALF PIPE PROMPT] [SERVER_BINARY...]
# Default: this tree's build/bin/server, 64 MiB, ping 2000..4000, 30 s,
# 24 never-readers, 100 half-senders, 4 pipeliners, 16 prompt readers.
# Each server runs from a folder of its own linking build/town, its settings
# with a free port, one network thread and four reply threads.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
budget=64 ping_min=2000 ping_max=4000 seconds=30 counts=(24 100 4 16) servers=()
while [ $# -gt 0 ]; do
  case $1 in
    --budget) budget=$2; shift 2 ;;
    --ping) ping_min=$2 ping_max=$3; shift 3 ;;
    --seconds) seconds=$2; shift 2 ;;
    --clients) counts=("$2" "$3" "$4" "$5"); shift 5 ;;
    *) servers+=("$1"); shift ;;
  esac
done
[ ${#servers[@]} -gt 0 ] || servers=("$root/build/bin/server")
for server_bin in "${servers[@]}"; do
  port=$(python3 tests/support/ports.py free)
  folder=$(mktemp -d)
  for entry in build/town/*; do
    [ "${entry##*/}" = server_settings.xml ] || ln -s "$root/$entry" "$folder/"
  done
  sed -e "s|<Port value=\"[0-9]*\"/>|<Port value=\"$port\"/>|" -e 's|<ShowField value="1"/>|<ShowField value="0"/>|' \
      -e "s|<Ping min=\"[0-9]*\" max=\"[0-9]*\"/>|<Ping min=\"$ping_min\" max=\"$ping_max\"/><MemoryBudget mib=\"$budget\"/><NetworkThreads value=\"1\"/><ReplyThreads value=\"4\"/>|" \
      build/town/server_settings.xml >"$folder/server_settings.xml"
  (cd "$folder" && exec "$server_bin" >server.log 2>&1) &
  server=$!
  python3 tests/support/ports.py wait "$server" "$port" 120
  sleep 1
  printf '%s: ' "$server_bin"
  build/bin/hostile_soak "$port" "$server" "$budget" "$seconds" "${counts[@]}" || true
  kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true
  rm -rf "$folder"
done
