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
