#!/usr/bin/env python3
"""A TCP proxy that carries the server's replies to the viewer at a fixed
rate, as a slow link would; requests go through unthrottled.

  throttle_proxy.py LISTEN_PORT SERVER_PORT RATE STATS_FILE

RATE is in bytes per second (0: unthrottled). Every connection is proxied in
turn (a viewer that reconnects gets a new one). STATS_FILE gets one line
"SECONDS BYTES OBJECTS" every 0.1 s: the time since the first byte towards
the viewer, the bytes sent towards it so far, and the distinct objects of
the node-object replies it has received whole (a reply cut by a lost link
counts nothing, as the viewer drops it). Ends on SIGTERM.
"""
import collections
import selectors
import struct
import signal
import socket
import sys
import time

# Bytes sent in one go: small enough that the rate holds within 0.1 s at 30 KB/s.
CHUNK = 1460


class ReplyCounter:
    """Follows the messages sent to one viewer; ids of whole NodeObjects replies go to `held`."""

    def __init__(self, held):
        self.held = held
        self.message = bytearray()
        self.size = None  # of the current message, once its header is in

    def feed(self, data):
        data = bytes(data)
        while data:
            need = (11 if self.size is None else self.size) - len(self.message)
            self.message += data[:need]
            data = data[need:]
            if self.size is None and len(self.message) == 11:
                self.size = 10 + struct.unpack_from("<I", self.message, 6)[0]
                continue
            if self.size is not None and len(self.message) == self.size:
                if self.message[10] == 4 and self.size >= 15:
                    records = self.message[15:]
                    self.held.update(struct.unpack_from("<I", records, 96 * i)[0] for i in range(len(records) // 96))
                self.message = bytearray()
                self.size = None


def main():
    listen_port, server_port, rate, stats_path = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    listener = socket.create_server(("127.0.0.1", listen_port))
    listener.setblocking(False)
    sel = selectors.DefaultSelector()
    sel.register(listener, selectors.EVENT_READ, "accept")
    stats = open(stats_path, "w", buffering=1)
    pairs = {}  # viewer socket -> server socket and back
    queued = {}  # viewer socket -> chunks from the server not yet sent to it
    counters = {}  # viewer socket -> its ReplyCounter
    held = set()
    sent = 0
    first = None
    next_stats = 0.0
    # Token bucket: the link's rate, with at most one chunk of burst.
    tokens, last = 0.0, time.monotonic()

    def close(sock):
        other = pairs.pop(sock, None)
        for s in (sock, other):
            if s is None:
                continue
            pairs.pop(s, None)
            queued.pop(s, None)
            counters.pop(s, None)
            try:
                sel.unregister(s)
            except (KeyError, ValueError):
                pass
            s.close()

    while True:
        now = time.monotonic()
        if rate > 0:
            tokens = min(tokens + (now - last) * rate, float(CHUNK))
        last = now
        for viewer in list(queued):
            chunks = queued.get(viewer)
            while chunks:
                n = min(CHUNK, len(chunks[0]))
                if rate > 0:
                    n = min(n, int(tokens))
                if n <= 0:
                    break
                try:
                    done = viewer.send(chunks[0][:n])
                except BlockingIOError:
                    break
                except OSError:
                    close(viewer)
                    break
                if first is None:
                    first = now
                counters[viewer].feed(chunks[0][:done])
                sent += done
                if rate > 0:
                    tokens -= done
                chunks[0] = chunks[0][done:]
                if not chunks[0]:
                    chunks.popleft()
        if first is not None and now >= next_stats:
            stats.write(f"{now - first:.3f} {sent} {len(held)}\n")
            next_stats = now + 0.1
        waiting = any(queued.values())
        timeout = 0.1
        if waiting:
            timeout = min(0.1, max(0.002, (CHUNK - tokens) / rate)) if rate > 0 else 0.005
        for key, _ in sel.select(timeout):
            sock = key.fileobj
            if key.data == "accept":
                viewer, _ = listener.accept()
                server = socket.create_connection(("127.0.0.1", server_port))
                viewer.setblocking(False)
                server.setblocking(False)
                pairs[viewer], pairs[server] = server, viewer
                queued[viewer] = collections.deque()
                counters[viewer] = ReplyCounter(held)
                sel.register(viewer, selectors.EVENT_READ, "viewer")
                sel.register(server, selectors.EVENT_READ, "server")
                continue
            try:
                data = sock.recv(65536)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                data = b""
            if not data:
                close(sock)
                continue
            other = pairs.get(sock)
            if other is None:
                continue
            if key.data == "viewer":
                other.setblocking(True)
                other.sendall(data)  # requests are small
                other.setblocking(False)
            else:
                queued[other].append(memoryview(data))


if __name__ == "__main__":
    main()
