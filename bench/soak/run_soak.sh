#!/usr/bin/env bash
# 200 clients streaming from one server for 10 minutes, beside clients that
# never read (none by default); the server's resident memory and descriptor
# count every 10 s, as CSV on standard output. Not in CI.
#   bench/soak/run_soak.sh [clients] [seconds] [never-reading clients]
# The server runs from a folder of its own that links the run-time folder
# build/town and holds its settings with a free port (pings as in build/town).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
clients=${1:-200}
seconds=${2:-600}
never_reading=${3:-0}
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
folder=$(mktemp -d)
for entry in build/town/*; do
  [ "${entry##*/}" = server_settings.xml ] || ln -s "$root/$entry" "$folder/"
done
sed -e "s|<Port value=\"[0-9]*\"/>|<Port value=\"$port\"/>|" -e 's|<ShowField value="1"/>|<ShowField value="0"/>|' \
  build/town/server_settings.xml >"$folder/server_settings.xml"
(cd "$folder" && exec "$root/build/bin/server" >server.log 2>&1) &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT
for _ in $(seq 300); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
build/bin/soak_clients "$port" "$clients" "$seconds" "$server" "$never_reading"
