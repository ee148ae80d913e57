#!/usr/bin/env python3
"""The ./run command as a user runs it.

  run_test.py ROOT headless EDITION   ./run EDITION --headless ends with 0, leaves a
                                      screenshot of the town and no process behind
  run_test.py ROOT interrupt EDITION  ./run EDITION --headless interrupted while the
                                      viewer runs (Ctrl-C, SIGINT, SIGTERM) ends at
                                      once and leaves no process behind
  run_test.py ROOT refused EDITION    bad command lines, a missing display and a port
                                      taken over IPv6 end ./run with a reason before
                                      the server starts
  run_test.py ROOT settings EDITION   --seed, --size, --metrics and --settings give the town they
                                      name, and the user's settings file stays as it is

Each ./run is started in a session of its own: every process it starts stays in
that session, so "nothing left behind" means the session is empty afterwards.
"""
import hashlib
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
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


def start(edition, frames, args=None, cwd=ROOT):
    env = dict(os.environ, RUN_FRAMES=str(frames))
    if args is None:
        args = ["--port", str(free_port())]
    return subprocess.Popen(
        [os.path.join(ROOT, "run"), edition, "--headless"] + args,
        cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
        start_new_session=True, text=True)


def build_dir():
    return os.path.join(ROOT, "build-sanitize" if os.environ.get("TOWN_SANITIZE") == "1" else "build")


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
    shot = os.path.join(build_dir(), f"screenshot-{edition}.png")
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


def refused(edition):
    run = os.path.join(ROOT, "run")
    # (arguments, environment changes, exit code, the reason's words). The first
    # ones are refused before anything is set up or built.
    cases = [
        (["--port", "0"], {}, 2, "--port wants a number from 1 to 65535, got '0'"),
        (["--port", "65536"], {}, 2, "--port wants a number"),
        (["--port"], {}, 2, "--port wants a value"),
        (["--seed", "2147483648"], {}, 2, "--seed wants a whole number"),
        (["--seed", "ten"], {}, 2, "--seed wants a whole number"),
        (["--size", "12"], {}, 2, "--size wants WIDTHxHEIGHT"),
        (["--size", "0x5"], {}, 2, "--size wants WIDTHxHEIGHT"),
        (["--size", "5x4097"], {}, 2, "--size wants WIDTHxHEIGHT"),
        (["--metrics", "0"], {}, 2, "--metrics wants a number from 1 to 65535, got '0'"),
        (["--metrics"], {}, 2, "--metrics wants a value"),
        (["--settings", "/nonexistent/settings.xml"], {}, 2, "is not a readable file"),
        (["--settings"], {}, 2, "--settings wants a value"),
        (["--fast"], {}, 2, "unknown argument '--fast'"),
        ([], {"DISPLAY": None}, 1, "there is no display (DISPLAY is not set)"),
        # A display that does not exist is found before the server starts.
        ([], {"DISPLAY": ":59173"}, 1, "cannot open the display ':59173'"),
    ]
    # So is one without OpenGL.
    no_gl = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-extension", "GLX",
                              "-nolisten", "tcp"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        number = no_gl.stdout.readline().strip()
        cases.append(([], {"DISPLAY": f":{number}"}, 1, f"the display ':{number}' offers no OpenGL"))
        run_cases(run, edition, cases)
    finally:
        no_gl.terminate()
        no_gl.wait()
    taken_over_ipv6(edition)


def run_cases(run, edition, cases):
    for args, env_changes, code, reason in cases:
        env = dict(os.environ)
        for key, value in env_changes.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        done = subprocess.run([run, edition] + args, cwd=ROOT, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=600)
        label = " ".join(args) or str(env_changes)
        if done.returncode != code or reason not in done.stdout:
            fail(f"{label}: ended with {done.returncode}, expected {code} and {reason!r}", done.stdout)
        if "server log in" in done.stdout or "setup:" in done.stdout and code == 2:
            fail(f"{label}: went on after the reason", done.stdout)
        print(f"ok: {label}")


def taken_over_ipv6(edition):
    # A listener on the port over IPv6 only: the kernel's IPv4 table does not show it.
    with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as listener:
        listener.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        listener.bind(("::1", 0))
        listener.listen()
        port = listener.getsockname()[1]
        proc = start(edition, 2, ["--port", str(port)])
        out = finish(proc, 600)
        check_nothing_left(proc.pid, out)
        if proc.returncode != 1 or f"run: port {port} is already in use" not in out:
            fail(f"an IPv6 listener on {port}: ./run ended with {proc.returncode}", out)
        print("ok: IPv6 listener")


def town_of(edition, args, cwd=ROOT):
    """What the server's console says of the town it built in one short ./run
    started in cwd: everything after the banner up to the end of its statistics."""
    proc = start(edition, 2, args, cwd)
    out = finish(proc, 840)
    check_nothing_left(proc.pid, out)
    if proc.returncode != 0:
        fail(f"./run {' '.join(args)} ended with {proc.returncode}", out)
    with open(os.path.join(build_dir(), "logs", "server.log")) as f:
        log = f.read()
    port = args[args.index("--port") + 1] if "--port" in args else None
    if port and f"Port:           {port}\n" not in log:
        fail(f"./run {' '.join(args)}: the server did not serve on {port}", log[:2000])
    # The viewer is sent to the town's port, never to another listener of the server (its metrics').
    if port and f"run: server listens on port {port}\n" not in out:
        fail(f"./run {' '.join(args)}: the viewer was not sent to port {port}", out)
    start_at, info = log.find("\n\n"), log.find("[ Voln Information ]")
    end_at = log.find("\n\n", info)
    if start_at < 0 or info < 0 or end_at < 0:
        fail(f"./run {' '.join(args)}: no town statistics in the server's log", log[:2000])
    return log[start_at:end_at]


def settings(edition):
    user_settings = os.path.join(build_dir(), "town", "server_settings.xml")
    with open(user_settings, "rb") as f:
        original = f.read()
    # A user's edit (a comment: harmless to the other tests reading the file).
    edited = original.replace(b"<Settings>", b"<!-- a user's note -->\n<Settings>", 1)
    with open(user_settings, "wb") as f:
        f.write(edited)
    try:
        with tempfile.TemporaryDirectory(prefix="town-run-settings-") as folder:
            own = os.path.join(folder, "mine.xml")
            port = free_port()
            with open(own, "w") as f:
                f.write(f'<Settings><Net><Port value="{port}"/></Net><Voln><Size width="8" height="8"/>'
                        '<Seed value="42"/><ShowField value="1"/></Voln></Settings>\n')
            from_file = town_of(edition, ["--settings", own])
            with_port = town_of(edition, ["--settings", own, "--port", str(free_port())])
            # A relative path is the caller's, not the checkout's.
            relative = town_of(edition, ["--settings", "mine.xml"], cwd=folder)
            if relative != from_file:
                fail("--settings mine.xml from the file's own folder gave another town", relative + "\n---\n" + from_file)
            seeded = town_of(edition, ["--seed", "42", "--size", "8x8", "--port", str(free_port())])
            other_seed = town_of(edition, ["--seed", "43", "--size", "8x8", "--port", str(free_port())])
            other_size = town_of(edition, ["--seed", "42", "--size", "9x8", "--port", str(free_port())])
            if with_port != from_file:
                fail("--port with --settings changed the town", with_port + "\n---\n" + from_file)
            # The shipped settings' other values (pings, limits) are not those of
            # mine.xml, but the town depends only on the seed and the size.
            if seeded != from_file:
                fail("--seed 42 --size 8x8 did not give the town of a settings file with Seed 42, Size 8x8",
                     seeded + "\n---\n" + from_file)
            if other_seed == seeded:
                fail("--seed 43 gave the town of --seed 42")
            if other_size == seeded:
                fail("--size 9x8 gave the town of --size 8x8")
            metrics_port = free_port()
            with_metrics = town_of(edition, ["--seed", "42", "--size", "8x8", "--port", str(free_port()),
                                             "--metrics", str(metrics_port)])
            if with_metrics != seeded:
                fail("--metrics changed the town", with_metrics + "\n---\n" + seeded)
            with open(os.path.join(build_dir(), "logs", "server.log")) as f:
                log = f.read()
            if f"Metrics:        http://127.0.0.1:{metrics_port}/metrics\n" not in log:
                fail(f"--metrics {metrics_port}: the server did not say where its metrics are", log[-2000:])
        with open(user_settings, "rb") as f:
            after = f.read()
        if after != edited:
            fail(f"{user_settings} was changed by ./run: {hashlib.sha256(after).hexdigest()}")
        print("ok: --seed, --size, --metrics, --settings; the user's settings kept")
    finally:
        with open(user_settings, "wb") as f:
            f.write(original)


if __name__ == "__main__":
    {"headless": headless, "interrupt": interrupt, "refused": refused,
     "settings": settings}[sys.argv[2]](sys.argv[3])
