"""The script tests' one way to ask a server something over the wire and to
end a server they started."""
import socket
import struct
import subprocess


def recv_exact(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def wire_request(port, kind, payload=b""):
    """One request on a fresh connection; the whole reply."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(struct.pack("<HHHIB", 0, 1, 1, len(payload) + 1, kind) + payload)
        header = recv_exact(s, 11)
        length = struct.unpack_from("<I", header, 6)[0]
        return header + recv_exact(s, length - 1)


def town_around_origin(port):
    """The node list around the origin and the objects of its nodes, as bytes."""
    nodes = wire_request(port, 3, struct.pack("<4f", 0, 0, 0, 600))
    count = struct.unpack_from("<I", nodes, 11)[0]
    ids = [struct.unpack_from("<I", nodes, 15 + 36 * i)[0] for i in range(count)]
    objects = wire_request(port, 4, struct.pack("<I", len(ids)) + b"".join(struct.pack("<I", i) for i in ids))
    return nodes, objects


def stop_server(server, seconds=30):
    """SIGTERM, a bounded wait, then SIGKILL; always reaped."""
    server.terminate()
    try:
        server.wait(seconds)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
