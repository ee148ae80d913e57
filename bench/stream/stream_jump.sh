#!/usr/bin/env bash
# The jump benchmark against a real server on a town of 150 x 150 (1,575
# units square), pings as in build/town; run from the repository or build/bin.
#   build/bin/stream_jump [jumps]
set -euo pipefail
bin=$(cd "$(dirname "$0")" && pwd)
town=$bin/../town
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
folder=$(mktemp -d)
for entry in "$town"/*; do
  [ "${entry##*/}" = server_settings.xml ] || ln -s "$entry" "$folder/"
done
sed -e "s|<Port value=\"[0-9]*\"/>|<Port value=\"$port\"/>|" -e 's|<ShowField value="1"/>|<ShowField value="0"/>|' \
  -e 's|<Size width="[0-9]*" height="[0-9]*"/>|<Size width="150" height="150"/><Seed value="20180504"/>|' \
  "$town/server_settings.xml" >"$folder/server_settings.xml"
(cd "$folder" && exec "$bin/server" >server.log 2>&1) &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT
for _ in $(seq 600); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
"$bin/stream_jump_bench" "$port" "$town/Resources.xml" "${1:-5}" | grep -v -e '^Initialising' -e '^Socket created' -e '^Connection is established' -e '^$'
