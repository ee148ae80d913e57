#!/usr/bin/env bash
# Town build time and peak memory for growing fields, one process per size (peak
# memory only grows within a process). The build's own output goes to files in
# the output folder; the measurements are printed here.
#   bench/town/build_scaling.sh [build-dir] [output-dir] [content-root]
set -euo pipefail
build=${1:-build}
out=${2:-$(mktemp -d)}
content=${3:-}
mkdir -p "$out"
for size in 50 200 1000; do
  args=(--size "$size" --seed 1)
  [ -n "$content" ] && args+=(--content "$content")
  "$build/bin/town_build_probe" "${args[@]}" > "$out/town_$size.txt"
done
echo "build output in $out"
