#!/usr/bin/env python3
"""Two faults of a server under limits, against each server binary given,
one after the other (one line per case and build):

  address-space: under an address-space limit of 256 MiB (default budget,
    ping 0), one client sends 1,000 Area requests in one write and reads
    replies until the server closes it; then a new client is greeted.
    The server must stay up.
  unread-console: standard output on a pipe nobody reads; 2,000 clients one
    after the other connect, are greeted and close. Every greeting must be
    answered (a server that blocks in the pipe write stops answering).
  stranded-pipeline: MemoryBudget 4, one network thread, ping 0, ObjectsLimit
    300 (an Area's reply bound under 32 KiB, answered on the network thread),
    three idle clients; one client sends 300 empty Area requests in one write
    and reads. Every one must be answered (a server that leaves framed
    requests unbooked sleeps until an unrelated event).

  bench/soak/limits_repro.py SERVER_BINARY...   (run from the tree root; uses build/town)
"""
import os
import resource
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from ports import free_port, wait_listening  # noqa: E402
from wire_requests import recv_exact, stop_server  # noqa: E402

ROOT = os.getcwd()


def request(kind, payload=b""):
    return struct.pack("<HHHIB", 0, 1, 1, len(payload) + 1, kind) + payload


def town_folder(port, extra_net="", objects_limit=None):
    folder = tempfile.mkdtemp(prefix="town-limits-")
    town = os.path.join(ROOT, "build", "town")
    for entry in os.listdir(town):
        if entry != "server_settings.xml":
            os.symlink(os.path.join(town, entry), os.path.join(folder, entry))
    with open(os.path.join(town, "server_settings.xml")) as f:
        settings = f.read()
    import re
    settings = re.sub(r'<Port value="\d*"/>', f'<Port value="{port}"/>', settings)
    settings = settings.replace('<ShowField value="1"/>', '<ShowField value="0"/>')
    settings = re.sub(r'<Ping min="\d*" max="\d*"/>', '<Ping min="0" max="0"/>' + extra_net, settings)
    if objects_limit is not None:
        settings = re.sub(r'<ObjectsLimit value="-?\d*"/>', f'<ObjectsLimit value="{objects_limit}"/>', settings)
    with open(os.path.join(folder, "server_settings.xml"), "w") as f:
        f.write(settings)
    return folder


def read_reply(s):
    header = recv_exact(s, 11)
    length = struct.unpack_from("<I", header, 6)[0]
    return header + recv_exact(s, length - 1)


def greeted(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.settimeout(5)
            s.sendall(request(0))
            return read_reply(s)[10] == 0
    except OSError:
        return False


def address_space(binary):
    port = free_port()
    folder = town_folder(port)
    limit = 256 << 20

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    log = open(os.path.join(folder, "server.log"), "w")
    server = subprocess.Popen([binary], cwd=folder, stdout=log, stderr=subprocess.STDOUT, preexec_fn=limited)
    try:
        if not wait_listening(server.pid, port, 120):
            return "did not start"
        burst = b"".join(request(2, struct.pack("<4f", (i % 9) * 40 - 160, 0, 160 - (i % 9) * 40, 600))
                         for i in range(1000))
        replies = 0
        closed = False
        with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
            s.settimeout(30)
            try:
                s.sendall(burst)
                while replies < 1000:
                    read_reply(s)
                    replies += 1
            except (ConnectionError, OSError):
                closed = True
        time.sleep(0.5)
        alive = server.poll() is None
        after = alive and greeted(port)
        log.flush()
        with open(os.path.join(folder, "server.log")) as f:
            text = f.read()
        memory_lines = text.count("not enough memory")
        aborted = "terminate called" in text or server.returncode == -6
        return (f"replies={replies} closed={int(closed)} server_alive={int(alive)} next_client_greeted={int(after)} "
                f"not_enough_memory_lines={memory_lines} aborted={int(aborted)}")
    finally:
        if server.poll() is None:
            stop_server(server)
        log.close()
        subprocess.run(["rm", "-rf", folder])


def unread_console(binary, clients=2000):
    port = free_port()
    folder = town_folder(port)
    # The pipe's reading end stays open in this process and is never read.
    read_end, write_end = os.pipe()
    server = subprocess.Popen([binary], cwd=folder, stdout=write_end, stderr=subprocess.STDOUT)
    os.close(write_end)
    try:
        if not wait_listening(server.pid, port, 120):
            return "did not start"
        answered = 0
        start = time.monotonic()
        for i in range(clients):
            if not greeted(port):
                break
            answered += 1
        took = time.monotonic() - start
        return f"greeted={answered} of {clients} seconds={took:.1f} server_alive={int(server.poll() is None)}"
    finally:
        stop_server(server, 10)
        os.close(read_end)
        subprocess.run(["rm", "-rf", folder])


def stranded_pipeline(binary, requests=300):
    port = free_port()
    folder = town_folder(port, '<MemoryBudget mib="4"/><NetworkThreads value="1"/>', 300)
    log = open(os.path.join(folder, "server.log"), "w")
    server = subprocess.Popen([binary], cwd=folder, stdout=log, stderr=subprocess.STDOUT)
    idle = []
    try:
        if not wait_listening(server.pid, port, 120):
            return "did not start"
        idle = [socket.create_connection(("127.0.0.1", port), timeout=5) for _ in range(3)]
        # Far outside the town, no radius: each reply is an empty list.
        burst = request(2, struct.pack("<4f", 1e6, 0, 1e6, 0)) * requests
        replies = 0
        start = time.monotonic()
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.settimeout(5)
            s.sendall(burst)
            try:
                while replies < requests:
                    read_reply(s)
                    replies += 1
            except (ConnectionError, OSError):
                pass
        took = time.monotonic() - start
        return f"replies={replies} of {requests} seconds={took:.1f} server_alive={int(server.poll() is None)}"
    finally:
        for c in idle:
            c.close()
        if server.poll() is None:
            stop_server(server)
        log.close()
        subprocess.run(["rm", "-rf", folder])


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for case, run in (("address-space", address_space), ("unread-console", unread_console),
                      ("stranded-pipeline", stranded_pipeline)):
        for binary in map(os.path.abspath, sys.argv[1:]):
            print(f"{case} {binary}: {run(binary)}", flush=True)


main()
