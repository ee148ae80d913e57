#!/usr/bin/env bash
# town-export of a whole generated town: time, file size, objects per second
# and the exporter's peak memory.
# Usage: bench/export/export_bench.sh [build-dir] [size, default 200]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
size="${2:-200}"
work="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')"
ln -s "$build/town/resources" "$work/resources"
cat > "$work/server_settings.xml" <<XML
<Settings><Net><IP value="127.0.0.1"/><Port value="$port"/><Ping min="0" max="0"/></Net>
<Voln><Size width="$size" height="$size"/><ShowField value="0"/><Seed value="20180504"/></Voln>
<Command><ObjectsLimit value="3000"/></Command></Settings>
XML
(cd "$work" && exec "$build/bin/server" > "$work/server.txt" 2>&1) &
server_pid=$!
for _ in $(seq 1200); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { echo "server ended"; cat "$work/server.txt"; exit 1; }
  sleep 0.1
done

python3 - "$build" "$port" "$work" "$size" <<'PY'
import resource, subprocess, sys, time, os
build, port, work, size = sys.argv[1:5]
out = os.path.join(work, "town.glb")
started = time.monotonic()
done = subprocess.run([f"{build}/bin/town-export", "--server", f"127.0.0.1:{port}", "--town-dir", f"{build}/town",
                       "-o", out], stdout=subprocess.PIPE, text=True, check=True)
seconds = time.monotonic() - started
peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
objects = int(done.stdout.split(": ")[1].split()[0])
rate = f"{objects / seconds:,.0f}".replace(",", " ")
print(f"export {size} x {size}: {objects} objects, {seconds:.2f} s, {os.path.getsize(out) / 1e6:.1f} MB, "
      f"{rate} objects/s, peak {peak_kib / 1024:.0f} MiB")
PY
