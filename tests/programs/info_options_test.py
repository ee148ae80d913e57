#!/usr/bin/env python3
"""--help and --version of every program, answered before anything is opened.

  info_options_test.py VERSION ROOT PROGRAM_PATH...

Each program runs in an empty folder with no display: the answer must come on
the standard output with exit code 0, nothing on the standard error stream,
and the folder must stay empty (no settings read, no log written, no window).
"""
import os
import subprocess
import sys
import tempfile

version, root, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
programs = {os.path.basename(p): os.path.abspath(p) for p in paths}
programs["run"] = os.path.join(os.path.abspath(root), "run")
failures = []


def run(command, folder):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=60)


def check(name, args, expect_code, expect_out=None, out_starts=None, expect_err_empty=True):
    with tempfile.TemporaryDirectory(prefix="town-info-") as folder:
        done = run([programs[name]] + args, folder)
        label = f"{name} {' '.join(args)}"
        if done.returncode != expect_code:
            failures.append(f"{label}: exit code {done.returncode}, expected {expect_code}; "
                            f"out {done.stdout[:300]!r} err {done.stderr[:300]!r}")
        if expect_out is not None and done.stdout != expect_out:
            failures.append(f"{label}: printed {done.stdout!r}, expected {expect_out!r}")
        if out_starts is not None and not done.stdout.startswith(out_starts):
            failures.append(f"{label}: printed {done.stdout[:200]!r}, expected it to start with {out_starts!r}")
        if expect_err_empty and done.stderr:
            failures.append(f"{label}: wrote {done.stderr[:300]!r} to the standard error stream")
        if expect_code == 0 and os.listdir(folder):
            failures.append(f"{label}: left {os.listdir(folder)} in its working directory")
        return done


# (program, arguments): each must answer exactly like its lone option.
spellings = [
    ["--help"],
    ["--version"],
    ["--version", "--help"],
]
for name in programs:
    for args in spellings:
        if args[0] == "--version":
            check(name, args, 0, expect_out=f"{name} (town) {version}\n")
        else:
            check(name, args, 0, out_starts="Usage:")

viewers = [n for n in ("vexo_9", "vexo_08", "vexo_06") if n in programs]
for name in viewers:
    # Every option the viewer has is named in its help.
    done = check(name, ["--help"], 0, out_starts=f"Usage: {name} ")
    for option in ("--server", "--frames", "--screenshot", "--bench", "--verbose", "--version", "-display"):
        if option not in done.stdout:
            failures.append(f"{name} --help does not name {option}")
    # After an option that takes a value, "--help" is that value (a file name),
    # so the viewer goes on to open its display, which does not exist here.
    check(name, ["--screenshot", "--help", "--frames", "1"], 1, expect_err_empty=False)
    check(name, ["--server", "--version"], 2, expect_err_empty=False)

if "server" in programs:
    # Any other argument is ignored: the server starts, finds no settings and ends.
    check("server", ["--bogus", "-x"], 1,
          expect_out="Error: could not open the settings file (server_settings.xml)\n")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
