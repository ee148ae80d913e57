#!/usr/bin/env python3
"""scripts/replicas as a user runs it.

  replicas_test.py ROOT BUILD   refused invocations, then two replicas behind
                                the balancer: they serve one town, a vexo_9
                                streams through it, the replica it uses is
                                killed, and the viewer reconnects through the
                                balancer and holds the same objects; then two
                                replicas with --metrics: their Prometheus
                                scrapes both and HAProxy, and counts what was
                                sent through the balancer

The viewer's part needs an X display (DISPLAY); without one the rest runs
and the test is reported skipped. Every process started here is
ended, and the replicas' session is empty afterwards.
"""
import json
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ports import free_port  # noqa: E402
from prometheus_harness import by_label  # noqa: E402
from wire_requests import town_around_origin, wire_request  # noqa: E402

ROOT, BUILD = sys.argv[1], sys.argv[2]
SCRIPT = os.path.join(ROOT, "scripts", "replicas")
TOWN = os.path.join(BUILD, "town")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)



def refused_invocations():
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen(1)
    cases = [
        (["0"], "N wants a number"),
        (["65"], "N wants a number"),
        (["two"], "N wants a number"),
        ([], "N wants a number"),
        (["2", "--port", "70000"], "--port wants a number"),
        (["2", "--port"], "--port wants a number"),
        (["2", "3"], "unknown argument"),
        (["2", "--settings", "/nonexistent.xml", "--port", str(free_port())], "no settings file"),
        (["1", "--port", str(busy.getsockname()[1])], "is in use"),
    ]
    for args, expected in cases:
        proc = subprocess.run([SCRIPT, "--build", BUILD, *args], capture_output=True, text=True, timeout=60)
        out = proc.stdout + proc.stderr
        if proc.returncode == 0 or expected not in out:
            fail(f"replicas {' '.join(args)}: exit {proc.returncode}, wanted '{expected}' in: {out.strip()}")
    busy.close()


def established_local_ports():
    ports = set()
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[3] == "01":
                ports.add(int(fields[1].split(":")[1], 16))
    return ports


def title_counts(window):
    out = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], capture_output=True, text=True).stdout
    m = re.search(r"\[Узлов = (\d+) / (\d+)\] \[Объектов = (\d+) / (\d+)\]", out)
    return (int(m.group(2)), int(m.group(4))) if m else None


def wait_for(predicate, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(0.2)
    return False


def session_alive(sid):
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            fields = stat[stat.rindex(")") + 2:].split()
            if int(fields[3]) == sid and fields[0] != "Z":
                return True
    return False


def start_replicas(args):
    """scripts/replicas in a session of its own; its lines as they come, and an
    event set at its "ready:" line."""
    proc = subprocess.Popen([SCRIPT, *args, "--build", BUILD], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, start_new_session=True)
    lines = []
    ready = threading.Event()

    def read():
        for line in proc.stdout:
            lines.append(line.rstrip("\n"))
            if line.startswith("ready:"):
                ready.set()
    threading.Thread(target=read, daemon=True).start()
    return proc, lines, ready


def stop_replicas(proc, what):
    """SIGTERM, and nothing of its session may be left."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(30)
    except subprocess.TimeoutExpired:
        fail(f"{what} did not end within 30 s of SIGTERM")
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    if not wait_for(lambda: not session_alive(proc.pid), 10):
        fail(f"processes of {what} were left behind")
        os.killpg(proc.pid, signal.SIGKILL)


def two_replicas_and_a_viewer(work):
    # The town's own settings without a Seed: the script must give both the same one.
    with open(os.path.join(TOWN, "server_settings.xml")) as f:
        settings = re.sub(r"<Seed[^>]*/>", "", f.read())
    settings = re.sub(r'<Size width="\d+" height="\d+"/>', '<Size width="40" height="40"/>', settings)
    settings_file = os.path.join(work, "server_settings.xml")
    with open(settings_file, "w") as f:
        f.write(settings)
    port = free_port()
    replicas, lines, ready = start_replicas(["2", "--port", str(port), "--settings", settings_file])
    viewer = None
    log_path = os.path.join(work, "vexo_9.log")
    try:
        if not ready.wait(240):
            return fail("the replicas never got ready: " + " | ".join(lines))
        found = [re.match(r"replica (\d+): port (\d+), pid (\d+)", line) for line in lines]
        replica = {int(m.group(2)): int(m.group(3)) for m in found if m}
        if len(replica) != 2:
            return fail("not two replicas: " + " | ".join(lines))
        towns = [town_around_origin(p) for p in replica]
        if towns[0] != towns[1] or struct.unpack_from("<I", towns[0][1], 11)[0] == 0:
            fail("the replicas do not serve one town")
        # The whole town lies within the viewer's radius: it holds every node and object.
        whole = (struct.unpack_from("<I", towns[0][0], 11)[0], struct.unpack_from("<I", towns[0][1], 11)[0])

        with open(log_path, "w") as log:
            viewer = subprocess.Popen([os.path.join(BUILD, "bin", "vexo_9"), "--server", f"127.0.0.1:{port}"],
                                      cwd=TOWN, stdout=log, stderr=subprocess.STDOUT)
        window = subprocess.run(["timeout", "60", "xdotool", "search", "--all", "--sync", "--pid", str(viewer.pid),
                                 "--name", "^vexo9: "], capture_output=True, text=True).stdout.split()
        if not window:
            return fail("no vexo_9 window")
        if not wait_for(lambda: title_counts(window[0]) == whole, 120):
            return fail(f"the viewer holds {title_counts(window[0])} nodes and objects, not the town's {whole}")

        # The replica that carries the viewer: the one with a lasting connection.
        samples = [established_local_ports() & set(replica) for _ in range(5) if time.sleep(0.4) is None]
        lasting = set.intersection(*samples)
        if len(lasting) != 1:
            return fail(f"no one replica carries the viewer: {samples}")
        used = lasting.pop()
        other = (set(replica) - {used}).pop()
        os.kill(replica[used], signal.SIGKILL)

        def log_text():
            with open(log_path) as f:
                return f.read()
        if not wait_for(lambda: "Connected to the server again" in log_text(), 60):
            return fail("the viewer did not reconnect through the balancer:\n" + log_text()[-2000:])
        text = log_text()
        if text.count("Server connection lost (") != 1:
            fail("not one line for the lost replica")
        if text.count("Welcome to the Voln Server v0.6.7 (May  4 2018)") != 2:
            fail("the greeting was not repeated")
        killed_line = f"replicas: replica {list(replica).index(used) + 1} (port {used}, pid {replica[used]}) ended"
        if not wait_for(lambda: any(line.startswith(killed_line) for line in lines), 10):
            fail(f"scripts/replicas did not say '{killed_line}': " + " | ".join(lines[-5:]))
        if not wait_for(lambda: other in established_local_ports(), 20):
            fail("the viewer's connection does not reach the other replica")
        # Nothing lost and nothing twice: the other replica's objects are the same ones.
        time.sleep(3)
        if title_counts(window[0]) != whole:
            fail(f"held nodes and objects {title_counts(window[0])} after the switch, the town's {whole}")
        if viewer.poll() is not None:
            fail("the viewer ended")
    finally:
        if viewer:
            viewer.terminate()
            try:
                viewer.wait(20)
            except subprocess.TimeoutExpired:
                viewer.kill()
                viewer.wait()
        stop_replicas(replicas, "scripts/replicas")


def query(prometheus_port, promql):
    url = f"http://127.0.0.1:{prometheus_port}/api/v1/query?" + urllib.parse.urlencode({"query": promql})
    with urllib.request.urlopen(url, timeout=10) as r:
        body = json.load(r)
    return {frozenset(s["metric"].items()): float(s["value"][1]) for s in body["data"]["result"]}


def two_replicas_with_metrics():
    port = free_port()
    replicas, lines, ready = start_replicas(["2", "--metrics", "--port", str(port)])
    try:
        if not ready.wait(240):
            return fail("the replicas with --metrics never got ready: " + " | ".join(lines))
        text = "\n".join(lines)
        replica_metrics = re.findall(r"^replica \d+: .*, metrics http://127\.0\.0\.1:(\d+)/metrics$", text, re.M)
        balancer_metrics = re.search(r"^balancer metrics: http://127\.0\.0\.1:(\d+)/metrics$", text, re.M)
        prometheus = re.search(r"^prometheus: http://127\.0\.0\.1:(\d+) ", text, re.M)
        if len(set(replica_metrics)) != 2 or not balancer_metrics or not prometheus:
            return fail("--metrics did not name two replica endpoints, the balancer's and Prometheus: " + text)
        prometheus_port = int(prometheus.group(1))
        targets = {f"127.0.0.1:{p}" for p in replica_metrics} | {f"127.0.0.1:{balancer_metrics.group(1)}"}

        # Areas through the balancer, each on its own connection so that both replicas get some.
        areas = 12
        for _ in range(areas):
            wire_request(port, 2, struct.pack("<4f", 0, 0, 0, 300))

        counted = 'sum(town_requests_total{type="Area"})'

        def settled():
            up = by_label(query(prometheus_port, "up"), "instance")
            got = query(prometheus_port, counted)
            return set(up) == targets and set(up.values()) == {1.0} and list(got.values()) == [float(areas)]
        if not wait_for(settled, 60):
            return fail(f"Prometheus: up {query(prometheus_port, 'up')}, Areas {query(prometheus_port, counted)}, "
                        f"sent {areas}")
        # The README's line for replies per second across the replicas (a rate wants two scrapes).
        replies_rate = "sum(rate(town_replies_total[1m]))"
        if not wait_for(lambda: [v for v in query(prometheus_port, replies_rate).values() if v > 0], 30):
            fail(f"{replies_rate}: {query(prometheus_port, replies_rate)}")
        servers = query(prometheus_port, 'haproxy_backend_active_servers{proxy="replicas"}')
        if list(servers.values()) != [2.0]:
            fail(f"HAProxy's exporter: active servers {servers}")
    finally:
        stop_replicas(replicas, "scripts/replicas --metrics")


# ctest's code for a test that could not run whole.
SKIPPED = 77


def main():
    refused_invocations()
    # Without a display the viewer's part cannot run: the rest still does,
    # and the test shows as skipped rather than passed or failed.
    display = bool(os.environ.get("DISPLAY"))
    if display:
        with tempfile.TemporaryDirectory() as work:
            two_replicas_and_a_viewer(work)
    two_replicas_with_metrics()
    if failures:
        sys.exit(1)
    if not display:
        print("replicas: skipped the viewer's part: it needs an X display (DISPLAY is not set)")
        sys.exit(SKIPPED)
    print("replicas: all checks passed")


main()
