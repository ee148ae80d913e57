#!/usr/bin/env bash
# The real server's start-up, from exec to a listening port, on the default
# content for growing fields, with its console in a file as ./run keeps it.
# Prints one line per size: objects, start-up time, time per object, peak
# memory (VmHWM once it listens) and memory per object. Each size runs RUNS
# times (3), the sizes taking turns, and the median time is printed, so that a
# loaded machine weighs on both alike. SERVER names another server program.
#   bench/town/startup_scaling.sh [build-dir] [output-dir] [sizes...]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out=${2:-$(mktemp -d)}
shift $(( $# < 2 ? $# : 2 ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200 1000)
mkdir -p "$out"
town=$build/town
server=$(realpath "${SERVER:-$build/bin/server}")

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
listening() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v p=":$hex" '$2 ~ p"$" && $4 == "0A" { found = 1 } END { exit !found }' /proc/net/tcp
}

# One start-up: "nanoseconds peak-KiB objects warnings".
start_once() {
  local size=$1 folder=$out/town_$1 port start end pid peak_kib objects warnings
  rm -rf "$folder"
  mkdir -p "$folder"
  ln -s "$town/resources" "$folder/resources"
  port=$(free_port)
  sed -e "s/\(<Port[^>]*value=\"\)[^\"]*\"/\1$port\"/" \
      -e "s/<Size[^>]*>/<Size width=\"$size\" height=\"$size\"\/><Seed value=\"1\"\/>/" \
      "$town/server_settings.xml" >"$folder/server_settings.xml"
  start=$(date +%s%N)
  (cd "$folder" && exec "$server") >"$folder/server.log" 2>&1 &
  pid=$!
  until listening "$port"; do
    kill -0 "$pid" 2>/dev/null || { echo "size=$size: the server ended before it listened" >&2; exit 1; }
    sleep 0.01
  done
  end=$(date +%s%N)
  peak_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  kill -TERM "$pid"
  wait "$pid" || true
  objects=$(sed -n 's/^All objects: *//p' "$folder/server.log" | head -n 1)
  warnings=$(grep -c '^\[WARNING\]' "$folder/server.log" || true)
  rm -f "$folder/server.log"
  echo "$(( end - start )) $peak_kib $objects $warnings"
}

declare -A results
for _ in $(seq "${RUNS:-3}"); do
  for size in "${sizes[@]}"; do
    one=$(start_once "$size") || exit 1
    results[$size]+="$one"$'\n'
  done
done
for size in "${sizes[@]}"; do
  printf '%s' "${results[$size]}" | sort -n | awk -v size="$size" '{ line[NR] = $0 } END {
    split(line[int((NR + 1) / 2)], f, " ")
    ns = f[1]; kib = f[2]; objects = f[3]; warnings = f[4]
    printf "size=%dx%d objects=%d startup_s=%.3f startup_ns_per_object=%.0f peak_rss_mib=%.1f bytes_per_object=%.0f printed_warnings=%d runs=%d\n",
      size, size, objects, ns / 1e9, ns / objects, kib / 1024, kib * 1024 / objects, warnings, NR }'
done
