#!/usr/bin/env bash
# 200 clients streaming from one server for 10 minutes; the server's resident
# memory and descriptor count every 10 s, as CSV on standard output. Not in CI.
#   bench/soak/run_soak.sh [clients] [seconds]
# The server is build/bin/serve_small_town (the network engine and request
# answers over a small town) unless SOAK_SERVER names a command that takes the
# port as its last argument.
set -euo pipefail
cd "$(dirname "$0")/../.."
clients=${1:-200}
seconds=${2:-600}
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
log=$(mktemp)
if [ -n "${SOAK_SERVER:-}" ]; then
  $SOAK_SERVER "$port" >"$log" 2>&1 &
else
  build/bin/serve_small_town "$port" 0 0 >"$log" 2>&1 &
fi
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
build/bin/soak_clients "$port" "$clients" "$seconds" "$server"
