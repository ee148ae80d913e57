#!/usr/bin/env python3
"""The README's by-hand build in a build folder of its own, as a new user has it:

  fresh_build_test.py ROOT CMAKE

configure, build only the `programs` target, `cmake --install` into a prefix
(every installed program and share/town there), edit files in build/town and
build again (the edits stay), then serve that build's town and run
`build/bin/town-export -o town.glb` against it. Nothing of the
project's own build/ is used, so a program the target forgets to build shows.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ports import free_port, wait_listening  # noqa: E402
from wire_requests import stop_server  # noqa: E402

ROOT, CMAKE = sys.argv[1], sys.argv[2]
failures = []


def step(label, command, cwd, timeout):
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=timeout)
    if done.returncode != 0:
        sys.exit(f"FAIL: {label} ended with {done.returncode}:\n{done.stdout[-3000:]}")
    return done.stdout


with tempfile.TemporaryDirectory(prefix="town-fresh-") as work:
    build = os.path.join(work, "build")
    prefix = os.path.join(work, "prefix")
    jobs = str(max(2, (os.cpu_count() or 2) // 2))
    step("configure", [CMAKE, "-S", ROOT, "-B", build, "-DTOWN_TESTS=OFF", "-DTOWN_BENCH=OFF"], work, 300)
    step("cmake --build --target programs", [CMAKE, "--build", build, "-j", jobs, "--target", "programs"], work, 2400)
    step("cmake --install", [CMAKE, "--install", build, "--prefix", prefix], work, 300)

    for program in ("server", "vexo_9", "vexo_08", "vexo_06", "town-export"):
        if not os.access(os.path.join(prefix, "bin", program), os.X_OK):
            failures.append(f"{program} was not installed")
    for item in ("server_settings.xml", "Resources.xml", "resources/resources.xml", "MESHES", "TEXTURES", "SHADERS"):
        if not os.path.exists(os.path.join(prefix, "share", "town", item)):
            failures.append(f"share/town/{item} was not installed")
    for program in ("town-export", "contentview"):
        if not os.access(os.path.join(build, "bin", program), os.X_OK):
            failures.append(f"the programs target did not build {program}")

    # Files a user edits in the run-time folder outlive the next configure and build.
    edited = {}
    for name in ("resources/ground.xml", "resources/resources.xml", "Resources.xml",
                 "resources/area_presets/homes_1x1.xml"):
        path = os.path.join(build, "town", name)
        with open(path, "a") as f:
            f.write("<!-- a user's note -->\n")
        with open(path) as f:
            edited[name] = f.read()
    step("configure again", [CMAKE, "-S", ROOT, "-B", build], work, 300)
    step("build again", [CMAKE, "--build", build, "-j", jobs, "--target", "programs"], work, 2400)
    for name, text in edited.items():
        with open(os.path.join(build, "town", name)) as f:
            if f.read() != text:
                failures.append(f"the user's edit of build/town/{name} was undone by the next build")

    # The export as the README has it, from the folder that holds build/.
    town = os.path.join(build, "town")
    port = free_port()
    settings = os.path.join(work, "server_settings.xml")
    step("town_settings", [os.path.join(build, "bin", "town_settings"), os.path.join(town, "server_settings.xml"),
                           settings, "--port", str(port), "--size", "8x8", "--seed", "7"], work, 60)
    folder = os.path.join(work, "serve")
    os.mkdir(folder)
    shutil.copy(settings, folder)
    os.symlink(os.path.join(town, "resources"), os.path.join(folder, "resources"))
    with open(os.path.join(work, "server.log"), "w") as log:
        server = subprocess.Popen([os.path.join(build, "bin", "server")], cwd=folder, stdout=log,
                                  stderr=subprocess.STDOUT)
    try:
        if not wait_listening(server.pid, port, 120):
            failures.append("the fresh build's server did not listen")
        else:
            export = subprocess.run(["build/bin/town-export", "--server", f"127.0.0.1:{port}", "-o", "town.glb"],
                                    cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                    timeout=300)
            glb = os.path.join(work, "town.glb")
            if export.returncode != 0 or not os.path.exists(glb):
                failures.append(f"build/bin/town-export -o town.glb: exit {export.returncode}: {export.stdout[-1000:]}")
            else:
                with open(glb, "rb") as f:
                    if f.read(4) != b"glTF":
                        failures.append("town.glb is not a binary glTF file")
                assimp = shutil.which("assimp")
                if assimp:
                    info = subprocess.run([assimp, "info", glb], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                          text=True, timeout=120)
                    if info.returncode != 0 or "Meshes:" not in info.stdout:
                        failures.append(f"assimp info town.glb: exit {info.returncode}: {info.stdout[-1000:]}")
    finally:
        stop_server(server)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
