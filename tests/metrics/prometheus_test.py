#!/usr/bin/env python3
"""The server's metrics as an operator's Prometheus sees them.

  prometheus_test.py SERVER TOWN_DIR

Starts the server with Net/Metrics on and a real Prometheus scraping it; sends
a known number of requests of each type and checks that PromQL over
Prometheus's API gives exactly those counts (and the replies and their bytes);
promtool's lint passes on a raw scrape; then, under hostile load (clients that
never read and 10,000 connects), every scrape still answers within 1 s.
Every process started here is ended.
"""
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ports import free_port  # noqa: E402
from prometheus_harness import Prometheus, by_label, promtool_check, scrape  # noqa: E402

SERVER, TOWN = sys.argv[1], sys.argv[2]
PORTS_HELPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "ports.py")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


def frame(kind, payload=b""):
    return struct.pack("<HHHIB", 0, 1, 1, len(payload) + 1, kind) + payload


def recv_exact(s, n):
    data = bytearray()
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return bytes(data)


def exchange(s, kind, payload=b""):
    """One request and its whole reply on an open connection."""
    s.sendall(frame(kind, payload))
    header = recv_exact(s, 11)
    length = struct.unpack_from("<I", header, 6)[0]
    return header + recv_exact(s, length - 1)


def area(radius=600):
    return struct.pack("<4f", 0, 0, 0, radius)


def start_server(work, port, metrics_port):
    folder = os.path.join(work, "server")
    os.makedirs(folder)
    os.symlink(os.path.join(TOWN, "resources"), os.path.join(folder, "resources"))
    with open(os.path.join(folder, "server_settings.xml"), "w") as f:
        f.write(f"""<Settings><Net><IP value="127.0.0.1"/><Port value="{port}"/><Ping min="0" max="0"/>
<NetworkThreads value="2"/><ReplyThreads value="2"/><Metrics ip="127.0.0.1" port="{metrics_port}"/></Net>
<Voln><Size width="12" height="12"/><Seed value="4242"/></Voln></Settings>
""")
    log = open(os.path.join(work, "server.log"), "w")
    proc = subprocess.Popen([SERVER], cwd=folder, stdout=log, stderr=subprocess.STDOUT)
    if subprocess.run([sys.executable, PORTS_HELPER, "wait", str(proc.pid), str(port), "120"]).returncode != 0:
        raise RuntimeError(f"the server did not listen; see {log.name}")
    return proc, log


def scripted_load(port):
    """Requests of every type on a few connections; what was sent and received, by type."""
    sent = {"Greeting": 0, "WholeScene": 0, "Area": 0, "Nodes": 0, "NodeObjects": 0, "unknown": 0, "malformed": 0}
    received = {"Greeting": 0, "WholeScene": 0, "Area": 0, "Nodes": 0, "NodeObjects": 0}
    received_bytes = dict.fromkeys(received, 0)
    names = {0: "Greeting", 1: "WholeScene", 2: "Area", 3: "Nodes", 4: "NodeObjects"}
    connections = 0

    def ask(s, kind, payload=b""):
        reply = exchange(s, kind, payload)
        sent[names[kind]] += 1
        received[names[kind]] += 1
        received_bytes[names[kind]] += len(reply)
        return reply

    plan = {0: 3, 1: 2, 2: 7, 3: 4}
    for c in range(3):
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            connections += 1
            for kind, times in plan.items():
                for _ in range(times + c):
                    reply = ask(s, kind, area(300 + 100 * c) if kind in (2, 3) else b"")
            count = struct.unpack_from("<I", reply, 11)[0]
            ids = [struct.unpack_from("<I", reply, 15 + 36 * i)[0] for i in range(count)]
            for _ in range(5 + c):
                ask(s, 4, struct.pack("<I", len(ids)) + b"".join(struct.pack("<I", i) for i in ids))
            # Types the server does not know get no reply; a greeting after them shows they were read.
            for kind in (5, 9, 200):
                s.sendall(frame(kind))
                sent["unknown"] += 1
            ask(s, 0)
    # A length of 0 is no message: the server closes the connection.
    for _ in range(2):
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            connections += 1
            s.sendall(struct.pack("<HHHI", 0, 1, 1, 0) + b"\0")
            sent["malformed"] += 1
            if s.recv(1) != b"":
                fail("a frame of length 0 did not close its connection")
    return sent, received, received_bytes, connections


def counts_match(prom, promql, label, expected):
    result = prom.wait_for(promql, lambda r: by_label(r, label) == {k: float(v) for k, v in expected.items()})
    got = by_label(result, label)
    if got != {k: float(v) for k, v in expected.items()}:
        fail(f"{promql}: Prometheus has {got}, the client made {expected}")


def hostile_load(port, metrics_port, prom):
    """Never-readers and 10,000 connects while scrapes are timed; returns the slowest scrape."""
    stop = threading.Event()
    errors = []

    def never_reader():
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                s.settimeout(0.5)
                request = frame(2, area(600)) * 64
                while not stop.is_set():
                    try:
                        s.sendall(request)
                    except socket.timeout:
                        continue
        except OSError:
            pass  # closed by the server for not reading: what it should do

    def connects():
        held = []
        try:
            for _ in range(10000):
                s = socket.socket()
                s.settimeout(30)
                s.connect(("127.0.0.1", port))
                held.append(s)
        except OSError as e:
            errors.append(f"connect {len(held)}: {e}")
        finally:
            for s in held:
                s.close()

    threads = [threading.Thread(target=never_reader) for _ in range(20)]
    connector = threading.Thread(target=connects)
    for t in threads:
        t.start()
    connector.start()
    slowest = 0.0
    scrapes = 0
    while connector.is_alive() or scrapes < 10:
        try:
            took, body = scrape(metrics_port, timeout=5)
            scrapes += 1
            slowest = max(slowest, took)
            if "town_connections_accepted_total" not in body:
                fail("a scrape under load lacks town_connections_accepted_total")
        except OSError as e:
            fail(f"a scrape under load failed: {e}")
            slowest = max(slowest, 5.0)
        time.sleep(0.1)
    connector.join()
    stop.set()
    for t in threads:
        t.join()
    for e in errors:
        fail(e)
    # Prometheus's own view of its scrapes in the same minutes.
    up = prom.query('min_over_time(up{job="town"}[1m])')
    if list(up.values()) != [1.0]:
        fail(f"Prometheus missed a scrape under load: up {up}")
    duration = prom.query('max_over_time(scrape_duration_seconds{job="town"}[1m])')
    if not duration or max(duration.values()) >= 1.0:
        fail(f"Prometheus's scrapes under load: {duration}")
    return slowest, scrapes


def main():
    began = time.monotonic()
    with tempfile.TemporaryDirectory() as work:
        port, metrics_port = free_port(), free_port()
        server, log = start_server(work, port, metrics_port)
        prom = None
        try:
            prom = Prometheus(work, {"town": [f"127.0.0.1:{metrics_port}"]})
            print(f"prometheus ready after {time.monotonic() - began:.1f} s", flush=True)
            sent, received, received_bytes, connections = scripted_load(port)
            counts_match(prom, "sum by (type) (town_requests_total)", "type", sent)
            counts_match(prom, "sum by (type) (town_replies_total)", "type", received)
            counts_match(prom, "sum by (type) (town_reply_bytes_total)", "type", received_bytes)
            counts_match(prom, "sum by (type) (town_answer_compute_seconds_count)", "type", received)
            counts_match(prom, "town_connections_accepted_total", "", {"": connections})
            counts_match(prom, 'town_clients_closed_total{reason="invalid_length"}', "reason",
                         {"invalid_length": 2})
            # Every request gets a delay, one of an unknown type too (it is answered by nothing).
            counts_match(prom, "town_reply_delay_seconds_count", "", {"": sum(received.values()) + sent["unknown"]})
            counts_match(prom, "town_seed", "", {"": 4242})
            counts_match(prom, "count(town_connections_open)", "", {"": 2})

            _, text = scrape(metrics_port)
            passed, said = promtool_check(text)
            if not passed:
                fail(f"promtool check metrics: {said}")

            print(f"counts checked after {time.monotonic() - began:.1f} s", flush=True)
            slowest, scrapes = hostile_load(port, metrics_port, prom)
            print(f"hostile load: {scrapes} scrapes, the slowest {slowest * 1000:.0f} ms", flush=True)
            if slowest >= 1.0:
                fail(f"a scrape under hostile load took {slowest:.2f} s")
            accepted = prom.wait_for("town_connections_accepted_total",
                                     lambda r: r and min(r.values()) >= connections + 10000)
            if not accepted or min(accepted.values()) < connections + 10000:
                fail(f"accepted connections after 10,000 connects: {accepted}")
        finally:
            if prom:
                prom.stop()
            server.terminate()
            try:
                server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
            log.close()
            if failures:
                print(open(log.name).read()[-3000:])
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
