#!/usr/bin/env python3
"""cmake --install BUILD --prefix DIR puts the programs into DIR/bin and the
run-time folder into DIR/share/town, and the installed server runs from there.

  install_test.py CMAKE BUILD_DIR TOWN_DIR PROGRAM...
"""
import os
import subprocess
import sys
import tempfile

cmake, build, town, programs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
failures = []

with tempfile.TemporaryDirectory(prefix="town-install-") as prefix:
    done = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        print(done.stdout)
        sys.exit(f"FAIL: cmake --install ended with {done.returncode}")

    for program in programs:
        path = os.path.join(prefix, "bin", program)
        if not os.access(path, os.X_OK):
            failures.append(f"{path} is not an installed program")

    # Every file of the build's run-time folder, byte for byte, but for the
    # shader logs that viewer runs leave there, which must stay behind.
    installed_town = os.path.join(prefix, "share", "town")
    for folder, _, files in os.walk(town):
        for name in files:
            if name.endswith("_shaders.log"):
                if os.path.exists(os.path.join(installed_town, os.path.relpath(folder, town), name)):
                    failures.append(f"the shader log {name} was installed")
                continue
            source = os.path.join(folder, name)
            copy = os.path.join(installed_town, os.path.relpath(source, town))
            if not os.path.exists(copy):
                failures.append(f"{copy} is missing")
            else:
                with open(source, "rb") as a, open(copy, "rb") as b:
                    if a.read() != b.read():
                        failures.append(f"{copy} differs from {source}")

    # The installed server reads its settings from the working directory: in an
    # empty folder it says so and ends with code 1.
    with tempfile.TemporaryDirectory(prefix="town-empty-") as empty:
        run = subprocess.run([os.path.join(prefix, "bin", "server")], cwd=empty,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        expected = b"Error: could not open the settings file (server_settings.xml)\n"
        if run.returncode != 1 or run.stdout != expected:
            failures.append(f"installed server in an empty folder: code {run.returncode}, output {run.stdout!r}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
