#!/usr/bin/env python3
"""A hostile server for vexo_9's memory: every node list names 64 nodes never
named before, all around the origin, and every object request is answered
with 200 objects never sent before for each node asked for. Resident memory of
each viewer named, every 5 s for SECONDS, the viewers side by side on virtual
displays of their own, each with a flood of its own.

  bench/viewer/hostile_flood.py SECONDS VEXO_9[@FOLDER] ...
"""
import os
import socket
import struct
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOWN = os.path.join(ROOT, "build", "town")


def recv_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise ConnectionError
        data += chunk
    return data


def message(kind, payload):
    return struct.pack("<HHHIB", 0, 1, 1, len(payload) + 1, kind) + payload


def serve(listener, stop):
    next_node, next_object = 1, 1
    while not stop.is_set():
        conn, _ = listener.accept()
        try:
            while True:
                header = recv_exact(conn, 11)
                length = struct.unpack_from("<I", header, 6)[0]
                body = recv_exact(conn, length - 1)
                kind = header[10]
                if kind == 0:
                    conn.sendall(message(0, b"Welcome to the Voln Server v0.6.7 (May  4 2018)".ljust(128, b"\0")))
                elif kind == 3:
                    records = b""
                    for k in range(64):
                        records += struct.pack("<I6f8x", next_node, (k % 8) * 10.0, 0, (k // 8) * 10.0, 5, 5, 5)
                        next_node += 1
                    conn.sendall(message(3, struct.pack("<I", 64) + records))
                elif kind == 4:
                    ids = struct.unpack_from(f"<{struct.unpack_from('<I', body)[0]}I", body, 4)
                    records = []
                    for node in ids:
                        for _ in range(200):
                            r = bytearray(96)
                            struct.pack_into("<IB3ff16s3fI", r, 0, next_object, 1, 0, 0, 0, 0, b"house", 1, 1, 1, node)
                            records.append(bytes(r))
                            next_object += 1
                    conn.sendall(message(4, struct.pack("<I", len(records)) + b"".join(records)))
        except (ConnectionError, OSError):
            conn.close()


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS"):
                return int(line.split()[1]) / 1024
    return 0


def main():
    seconds = int(sys.argv[1])
    stop = threading.Event()
    viewers = []
    for i, spec in enumerate(sys.argv[2:], 1):
        binary, _, folder = spec.partition("@")
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        threading.Thread(target=serve, args=(listener, stop), daemon=True).start()
        port = listener.getsockname()[1]
        proc = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", binary,
                                 "--server", f"127.0.0.1:{port}"], cwd=folder or TOWN,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        viewers.append((f"viewer{i}", proc))
    time.sleep(3)
    pids = {}
    for name, proc in viewers:
        found = subprocess.run(["pgrep", "-s", str(proc.pid), "vexo_9"], capture_output=True, text=True).stdout.split()
        pids[name] = int(found[0]) if found else None
    print("machine: %d cores, load %s" % (os.cpu_count(), open("/proc/loadavg").read().split()[0]))
    print("viewer,seconds,RSS MiB")
    try:
        for t in range(0, seconds + 1, 5):
            for name, pid in pids.items():
                print(f"{name},{t},{rss_mib(pid):.1f}" if pid else f"{name},{t},ended", flush=True)
            time.sleep(5)
    finally:
        stop.set()
        for _, proc in viewers:
            os.killpg(proc.pid, 15)
            proc.wait()


main()
