# Sourced by the network benchmarks: a scratch folder ($work), the processes
# started ($pids, ended with the folder on exit), the tests' port helper (a
# free port, and a wait for the process's own listener) and CPU time.
# Wants $root (the source tree).
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ports="$root/tests/support/ports.py"
free_port() { python3 "$ports" free; }
wait_port() { python3 "$ports" wait "$1" "$2" "${3:-30}"; }
# CPU time (user + system) of processes, in clock ticks.
cpu_ticks() { local t=0; for p in "$@"; do t=$((t + $(awk '{print $14 + $15}' "/proc/$p/stat"))); done; echo "$t"; }
ticks_ms() { echo $(( $1 * 1000 / $(getconf CLK_TCK) )); }

# start_town PROGRAM CORES THREADS SIZE PING_MIN PING_MAX OBJECTS_LIMIT [WAIT_S]:
# the server (or a variant of it) pinned to CORES in a run-time folder of its
# own (the build's resources, Seed 20180504) on a fresh port; sets $port and
# $pid once it listens. THREADS network and reply threads.
start_town() {
  port="$(free_port)"
  local dir="$work/${1##*/}-$port"
  mkdir -p "$dir" && ln -s "$root/build/town/resources" "$dir/resources"
  cat > "$dir/server_settings.xml" <<XML
<Settings><Net><IP value="127.0.0.1"/><Port value="$port"/><Ping min="$5" max="$6"/>
<ReplyThreads value="$3"/><NetworkThreads value="$3"/></Net>
<Voln><Size width="$4" height="$4"/><Seed value="20180504"/></Voln><Command><ObjectsLimit value="$7"/></Command></Settings>
XML
  (cd "$dir" && exec taskset -c "$2" "$1" > "$dir/out.txt") &
  pid=$!
  pids+=("$pid")
  wait_port "$pid" "$port" "${8:-30}"
}
