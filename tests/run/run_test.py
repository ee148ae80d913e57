#!/usr/bin/env python3
"""The ./run command as a user runs it.

  run_test.py ROOT headless EDITION   ./run EDITION --headless ends with 0, leaves a
                                      screenshot of the town and no process behind
  run_test.py ROOT interrupt EDITION  ./run EDITION --headless interrupted while the
                                      viewer runs (Ctrl-C, SIGINT, SIGTERM) ends at
                                      once and leaves no process behind

Each ./run is started in a session of its own: every process it starts stays in
that session, so "nothing left behind" means the session is empty afterwards.
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from png_reader import read_png  # noqa: E402
from ports import free_port  # noqa: E402

ROOT = sys.argv[1]


def session_processes(sid):
    """(pid, name) of every live process in the session."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The name is in parentheses and may hold blanks; the fields after it are plain.
        name = stat[stat.index("(") + 1 : stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2 :].split()
        state, session = fields[0], int(fields[3])
        if session == sid and state != "Z":
            found.append((int(entry), name))
    return found


def start(edition, frames):
    env = dict(os.environ, RUN_FRAMES=str(frames))
    return subprocess.Popen(
        [os.path.join(ROOT, "run"), edition, "--headless", "--port", str(free_port())],
        cwd=ROOT, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
        start_new_session=True, text=True)


def finish(proc, timeout):
    try:
        out, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, _ = proc.communicate()
        fail(f"./run did not end within {timeout} s", out)
    return out


def kill_session(sid):
    for pid, _ in session_processes(sid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def check_nothing_left(sid, out):
    # Processes that were sent SIGKILL by ./run may take a moment to vanish.
    deadline = time.monotonic() + 2
    left = session_processes(sid)
    while left and time.monotonic() < deadline:
        time.sleep(0.05)
        left = session_processes(sid)
    if left:
        kill_session(sid)
        fail(f"processes left behind: {left}", out)


def fail(message, out=""):
    sys.stdout.write(out)
    print(f"FAIL: {message}")
    sys.exit(1)


def png_colours(path):
    """The number of distinct colours of an 8-bit RGB or RGBA PNG (at most 1000 counted)."""
    try:
        width, _, channels, rows = read_png(path)
    except ValueError as e:
        fail(str(e))
    colours = set()
    for line in rows:
        for x in range(0, width * channels, channels * 7):
            colours.add(bytes(line[x:x + 3]))
        if len(colours) >= 1000:
            break
    return len(colours)


def headless(edition):
    # Fewer frames than a user's 240: a loaded machine's software renderer may
    # take over a second a frame, and the town streams in well within these.
    proc = start(edition, 90)
    out = finish(proc, 840)
    check_nothing_left(proc.pid, out)
    if proc.returncode != 0:
        fail(f"./run ended with {proc.returncode}", out)
    shot = os.path.join(ROOT, "build-sanitize" if os.environ.get("TOWN_SANITIZE") == "1" else "build",
                        f"screenshot-{edition}.png")
    if f"run: screenshot in {shot}\n" not in out:
        fail("./run did not print the screenshot's path", out)
    if png_colours(shot) < 16:
        fail(f"{shot} is nearly one flat colour", out)
    print(f"ok: {shot}")


def interrupt(edition):
    # How a user or a system ends the command: (name, signal, to the whole group?, exit code).
    cases = [
        ("Ctrl-C", signal.SIGINT, True, 130),
        ("SIGINT to ./run", signal.SIGINT, False, 130),
        ("SIGTERM to ./run", signal.SIGTERM, False, 143),
    ]
    for name, sig, group, code in cases:
        proc = start(edition, 1_000_000)
        # The build is done when the test runs; wait until the viewer is up.
        deadline = time.monotonic() + 300
        while time.monotonic() < deadline and proc.poll() is None:
            names = [n for _, n in session_processes(proc.pid)]
            if edition in names and "server" in names:
                break
            time.sleep(0.1)
        if proc.poll() is not None:
            fail(f"{name}: ./run ended by itself with {proc.returncode}", finish(proc, 10))
        time.sleep(1)
        if group:
            os.killpg(proc.pid, sig)
        else:
            os.kill(proc.pid, sig)
        out = finish(proc, 15)
        check_nothing_left(proc.pid, out)
        if proc.returncode != code:
            fail(f"{name}: ./run ended with {proc.returncode}, expected {code}", out)
        print(f"ok: {name}")


if __name__ == "__main__":
    {"headless": headless, "interrupt": interrupt}[sys.argv[2]](sys.argv[3])
