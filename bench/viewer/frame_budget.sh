#!/usr/bin/env bash
# The frame budget of vexo_9 and vexo_08 in the start-up mode on pinned cores
# (llvmpipe on two and on five), at the start views of three seeds and over a
# 20 s walk with the Up key held across a 200 x 200 town, for several builds
# side by side: each case runs every build in turn before the next case, so
# the machine's load falls on all of them alike.
# usage: frame_budget [NAME=BIN_FOLDER[" OPTION..."] ...]   (from build/bin; runs Xvfb itself)
#   default: ours=this folder. Each build runs from its own ../town (its shaders).
#   Environment: SEEDS (20180504 7 1), CORES ("0,1 0-4"), EDITIONS (vexo_9 vexo_08),
#   DWELL (6 s a start view), WALK (20 s; 0: no walk), ROUNDS (1), SERVER_CORES (5-14),
#   VIEWER_OPTIONS (more options for every viewer, e.g. --scene-scale 1),
#   PASS_TIMES=1: the viewers wait for each pass and time it on the clock
#   (--pass-times; slower frames, but llvmpipe's queries miss the scene's work).
# Prints one row a case and build: p50 and mean frame time, FPS at p50, and the
# GPU time of each pass (llvmpipe's timer queries, or the clock with PASS_TIMES;
# empty for a build without them).
set -u
bin=$(cd "$(dirname "$0")" && pwd)
source_dir=@PROJECT_SOURCE_DIR@
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
builds=("$@")
[ ${#builds[@]} -eq 0 ] && builds=("ours=$bin")
seeds=${SEEDS:-20180504 7 1}
core_sets=${CORES:-0,1 0-4}
editions=${EDITIONS:-vexo_9 vexo_08}
dwell=${DWELL:-6}
walk=${WALK:-20}
rounds=${ROUNDS:-1}
server_cores=${SERVER_CORES:-5-14}
# shellcheck source=../../tests/support/scratch_town.sh
source "$source_dir/tests/support/scratch_town.sh"
scratch_town "$bin/../town"
work=$PWD

cores_of() { local n=0 part; for part in ${1//,/ }; do
  if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi; done; echo "$n"; }

# One viewer run: BUILD_DIR EDITION CORES SEED SIZE MODE(view|walk) -> "p50 mean frames | passes"
run_case() {
  local dir=$1 edition=$2 cores=$3 seed=$4 size=$5 mode=$6 port log viewer window prefix run_dir
  scratch_subtown "$dir/../town" || return 1
  run_dir=$scratch_subfolder
  port=$(scratch_free_port)
  scratch_settings "$port" 20 60 "$size" "$size" "$seed" 3000
  # taskset execs the server: the pid waited on is the server's own.
  taskset -c "$server_cores" "$dir/server" >server.log 2>&1 &
  local server=$!
  scratch_track "$server"
  python3 "$scratch_ports" wait "$server" "$port" 120 || { echo "| server did not start"; cd "$work"; return 1; }
  case "$edition" in vexo_9) prefix='^vexo9: ' ;; *) prefix='^vexo8: ' ;; esac
  LP_NUM_THREADS=$(cores_of "$cores") taskset -c "$cores" "$dir/$edition" --bench ${PASS_TIMES:+--pass-times} ${VIEWER_OPTIONS:-} $build_options --server "127.0.0.1:$port" \
    >viewer.log 2>&1 &
  viewer=$!
  scratch_track "$viewer"
  window=$(timeout 60 xdotool search --sync --pid "$viewer" --name "$prefix" | head -n 1)
  title() { xprop -id "$window" _NET_WM_NAME | sed -n 's/.*\[Объектов = [0-9]* \/ \([0-9]*\)\].*/\1/p'; }
  local last=-1 stable=0 now waited=0
  while [ "$stable" -lt 6 ] && [ "$waited" -lt 240 ]; do
    sleep 0.5
    waited=$((waited + 1))
    now=$(title)
    if [ "$now" = "$last" ] && [ "${now:-0}" -gt 0 ]; then stable=$((stable + 1)); else stable=0; fi
    last=$now
  done
  # Four presses of '1' come back to the start-up mode; its frames from then on
  # are the figure. Each press is repeated until the title shows it (focus
  # can be slow to come on a loaded machine).
  local want tries
  for want in 'MSAA off' 'MSAAх2' 'MSAAх4' 'MSAAх8'; do
    for tries in 1 2 3 4 5; do
      xdotool mousemove --window "$window" 400 300 windowfocus --sync "$window" key 1
      for _ in 1 2 3 4 5 6 7 8 9 10; do
        xprop -id "$window" _NET_WM_NAME | grep -q "\[$want\]" && break 2
        sleep 0.2
      done
    done
  done
  sleep 1
  if [ "$mode" = walk ]; then
    xdotool keydown Up
    sleep "$walk"
    xdotool keyup Up
  else
    sleep "$dwell"
  fi
  python3 "$source_dir/bench/viewer/close_window.py" "$window"
  wait "$viewer"
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  local line passes
  line=$(grep '^Bench \[MSAAх8\]' viewer.log | head -n 1)
  passes=$(grep '^Bench passes \[MSAAх8\]' viewer.log | head -n 1 | sed 's/^[^:]*: //')
  [ -n "${PASS_TIMES:-}" ] && passes=$(grep '^Bench pass clock \[MSAAх8\]' viewer.log | head -n 1 | sed 's/^[^:]*: //')
  cd "$work" || return 1
  [ -n "${KEEP:-}" ] && cp "$run_dir/viewer.log" "$work/../viewer-$edition-$seed.log"; rm -rf "$run_dir"
  echo "$line" | sed -E 's/.*frames ([0-9]+), frame time mean ([0-9.]+) ms, p50 ([0-9.]+) ms.*/\3 \2 \1/' |
    tr '\n' ' '
  echo "| $passes"
}

printf '| edition | cores | view | build | p50 ms | FPS at p50 | mean ms | frames | GPU ms by pass |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
for round in $(seq "$rounds"); do
  for edition in $editions; do
    for cores in $core_sets; do
      for view in $seeds $([ "$walk" -gt 0 ] && echo walk); do
        for build in "${builds[@]}"; do
          name=${build%%=*} dir=${build#*=} build_options=""
          # "NAME=FOLDER OPTION..." runs that build with options of its own.
          [[ $dir == *" "* ]] && build_options=${dir#* } dir=${dir%% *}
          if [ "$view" = walk ]; then
            result=$(run_case "$dir" "$edition" "$cores" 20180504 200 walk)
            label="walk 20 s, 200 x 200"
          else
            result=$(run_case "$dir" "$edition" "$cores" "$view" 30 view)
            label="seed $view"
          fi
          read -r p50 mean frames _ <<<"${result%%|*}"
          fps=$(awk -v p="${p50:-0}" 'BEGIN { if (p > 0) printf "%.1f", 1000 / p; else print "-" }')
          printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$edition" "$(cores_of "$cores")" "$label" \
            "$name" "${p50:--}" "$fps" "${mean:--}" "${frames:--}" "${result#*| }"
        done
      done
    done
  done
done
