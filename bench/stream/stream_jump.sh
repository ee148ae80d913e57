#!/usr/bin/env bash
# The jump benchmark against a real server on a town of 150 x 150 (1,575
# units square), the shipped pings (20-60 ms) and seed; run from build/bin.
#   build/bin/stream_jump [jumps]
set -u
bin=$(cd "$(dirname "$0")" && pwd)
town=$bin/../town
# shellcheck source=../../tests/support/scratch_town.sh
source "@PROJECT_SOURCE_DIR@/tests/support/scratch_town.sh"
scratch_town "$town"
port=$(scratch_free_port)
scratch_settings "$port" 20 60 150 150 20180504 3000
scratch_start_server "$bin/server" "$port" server.log || exit 1
"$bin/stream_jump_bench" "$port" "$town/Resources.xml" "${1:-5}" | grep -v -e '^Initialising' -e '^Socket created' -e '^Connection is established' -e '^$'
