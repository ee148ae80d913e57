#!/usr/bin/env bash
# Screenshots of the start views (the start-up camera, no input) of several
# seeds in every anti-aliasing mode, of vexo_9 and vexo_08, for several builds,
# and each build's pictures compared pixel by pixel with the first build's.
# usage: start_view_shots OUT_FOLDER NAME=BIN_FOLDER[" OPTION..."] [...]
#   (from build/bin; runs Xvfb itself). Environment: SEEDS (20180504 7 1 42),
#   EDITIONS (vexo_9 vexo_08), FRAMES (150: the town has streamed in by then).
# Writes OUT/NAME-EDITION-SEED-MODE.png; prints one row a picture against the first build.
set -u
[ $# -ge 2 ] || { echo "usage: start_view_shots OUT_FOLDER NAME=BIN_FOLDER..." >&2; exit 2; }
mkdir -p "$1" && out=$(cd "$1" && pwd)
shift
bin=$(cd "$(dirname "$0")" && pwd)
source_dir=@PROJECT_SOURCE_DIR@
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$out" "$@"
fi
seeds=${SEEDS:-20180504 7 1 42}
editions=${EDITIONS:-vexo_9 vexo_08}
frames=${FRAMES:-150}
# shellcheck source=../../tests/support/scratch_town.sh
source "$source_dir/tests/support/scratch_town.sh"
scratch_town "$bin/../town"
work=$PWD

shot() {  # BIN_FOLDER EDITION SEED MODE FILE
  local dir=$1 edition=$2 seed=$3 mode=$4 file=$5 run_dir port server viewer window prefix presses
  scratch_subtown "$dir/../town" || return 1
  run_dir=$scratch_subfolder
  port=$(scratch_free_port)
  scratch_settings "$port" 0 0 30 30 "$seed" 3000
  "$dir/server" >server.log 2>&1 &
  server=$!
  scratch_track "$server"
  python3 "$scratch_ports" wait "$server" "$port" 120 || { cd "$work"; return 1; }
  case "$edition" in vexo_9) prefix='^vexo9: ' ;; *) prefix='^vexo8: ' ;; esac
  "$dir/$edition" $build_options --server "127.0.0.1:$port" --frames "$frames" --screenshot "$file" >viewer.log 2>&1 &
  viewer=$!
  scratch_track "$viewer"
  window=$(timeout 60 xdotool search --sync --pid "$viewer" --name "$prefix" | head -n 1)
  # From the start-up mode (x8), each press of '1' goes to the next: off, x2, x4, x8.
  presses=$(((mode + 1) % 4))
  xdotool mousemove --window "$window" 400 300 windowfocus --sync "$window"
  for ((i = 0; i < presses; i++)); do xdotool key 1; done
  wait "$viewer"
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  cd "$work" && rm -rf "$run_dir"
}

first=${1%%=*}
printf '| edition | seed | mode | build | against %s: mean abs R G B all; max R G B; pixels differing |\n' "$first"
printf '|---|---|---|---|---|\n'
for edition in $editions; do
  for seed in $seeds; do
    for mode in 0 1 2 3; do
      for build in "$@"; do
        name=${build%%=*} dir=${build#*=} build_options=""
        # "NAME=FOLDER OPTION..." runs that build with options of its own.
        [[ $dir == *" "* ]] && build_options=${dir#* } dir=${dir%% *}
        file=$out/$name-$edition-$seed-$mode.png
        shot "$dir" "$edition" "$seed" "$mode" "$file"
        [ "$name" = "$first" ] && continue
        printf '| %s | %s | %s | %s | %s |\n' "$edition" "$seed" "$mode" "$name" \
          "$(python3 "$source_dir/bench/viewer/png_measure.py" diff "$out/$first-$edition-$seed-$mode.png" "$file" 2>&1)"
      done
    done
  done
done
