#!/usr/bin/env python3
"""The script tests' one helper for a server's port, as the C++ tests' server_port.h:

  ports.py free                  prints a loopback port that was free a moment ago
  ports.py wait PID PORT SECONDS waits until the process PID itself listens on
                                 PORT (its own socket in /proc/net/tcp, not
                                 another program's that took the port); exit 1
                                 when it ends or the time is up
"""
import os
import socket
import sys
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening_ports(pid):
    """The TCP ports on which the process itself listens."""
    inodes = set()
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                target = os.readlink(f"/proc/{pid}/fd/{fd}")
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
    except OSError:
        return set()
    ports = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for line in f:
                    fields = line.split()
                    if fields[3] == "0A" and fields[9] in inodes:
                        ports.add(int(fields[1].rsplit(":", 1)[1], 16))
        except OSError:
            pass
    return ports


def wait_listening(pid, port, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if port in listening_ports(pid):
            return True
        if not os.path.exists(f"/proc/{pid}") or open(f"/proc/{pid}/stat").read().split(")")[-1].split()[0] == "Z":
            return False
        time.sleep(0.05)
    return False


if __name__ == "__main__":
    if sys.argv[1:2] == ["free"]:
        print(free_port())
    elif sys.argv[1:2] == ["wait"] and len(sys.argv) == 5:
        sys.exit(0 if wait_listening(int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])) else 1)
    else:
        sys.exit(__doc__)
