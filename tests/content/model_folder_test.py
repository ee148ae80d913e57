#!/usr/bin/env python3
"""A model dropped into a models folder reaches the town and a viewer, and a
folder that breaks a rule is refused by name.

  model_folder_test.py CMAKE ROOT TOWN_DIR SERVER VIEWER

The build's step (cmake -P cmake/model_folders.cmake) runs on a scratch copy
of the run-time folder with a dropped "test_crate": a box with a magenta
texture. The server of that folder must place it from presets (a one-cell area
preset and the demo scene) and the viewer (vexo_06, which draws the demo
scene) must show it.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from png_reader import read_png  # noqa: E402
from ports import free_port, wait_listening  # noqa: E402
from wire_requests import stop_server, town_around_origin  # noqa: E402

CMAKE, ROOT, TOWN, SERVER, VIEWER = sys.argv[1:6]
SCRIPT = os.path.join(ROOT, "cmake", "model_folders.cmake")
failures = []


def png(width, height, colour_type=2, rgb=(255, 0, 255)):
    channels = {2: 3, 6: 4, 3: 1}[colour_type]
    pixel = bytes(rgb + ((255,) if channels == 4 else ()))[:channels]
    raw = b"".join(b"\0" + pixel * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def box_obj(h):
    """A cube of half side h, triangles p/t/n, counter-clockwise from outside."""
    faces = [((0, 0, 1), [(-h, h, h), (-h, -h, h), (h, -h, h), (h, h, h)]),
             ((0, 0, -1), [(h, h, -h), (h, -h, -h), (-h, -h, -h), (-h, h, -h)]),
             ((1, 0, 0), [(h, h, h), (h, -h, h), (h, -h, -h), (h, h, -h)]),
             ((-1, 0, 0), [(-h, h, -h), (-h, -h, -h), (-h, -h, h), (-h, h, h)]),
             ((0, 1, 0), [(-h, h, -h), (-h, h, h), (h, h, h), (h, h, -h)]),
             ((0, -1, 0), [(-h, -h, h), (-h, -h, -h), (h, -h, -h), (h, -h, h)])]
    v, vt, vn, f = [], ["vt 0 0", "vt 0 1", "vt 1 1", "vt 1 0"], [], []
    for normal, corners in faces:
        vn.append("vn %d %d %d" % normal)
        first = len(v) + 1
        v += ["v %g %g %g" % c for c in corners]
        n = len(vn)
        f.append(f"f {first}/1/{n} {first + 1}/2/{n} {first + 2}/3/{n}")
        f.append(f"f {first}/1/{n} {first + 2}/3/{n} {first + 3}/4/{n}")
    return "\n".join(v + vt + vn + f) + "\n"


CRATE_XML = '<Model type="big_prop"><PhongParameters diffuse="0.9 0.9 0.9" ambient="0.6 0.6 0.6" ' \
            'specular="0 0 0" shininess="1"/></Model>\n'


def drop(models, name, obj=None, texture=None, xml=CRATE_XML, skip=()):
    folder = os.path.join(models, name)
    os.makedirs(folder)
    files = {f"{name}.obj": (box_obj(3) if obj is None else obj).encode(), f"{name}.png": texture or png(16, 16),
             f"{name}.xml": xml.encode()}
    for file, data in files.items():
        if file.rsplit(".", 1)[1] not in skip:
            with open(os.path.join(folder, file), "wb") as f:
                f.write(data)


def take_in(models, town, work):
    return subprocess.run([CMAKE, f"-DMODELS_DIR={models}", f"-DVIEWER_CATALOGUE={ROOT}/content/Resources.xml",
                           f"-DSERVER_CATALOGUE={ROOT}/content/resources/resources.xml", f"-DTOWN_DIR={town}",
                           f"-DWORK_DIR={work}", "-P", SCRIPT],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)


def refused_folders(work):
    # (what the folder breaks, how it is dropped, words the one line must hold)
    cases = [
        ("no texture", dict(name="crate", skip=("png",)), "has no crate.png"),
        ("no description", dict(name="crate", skip=("xml",)), "has no crate.xml"),
        ("a name with capitals", dict(name="Crate"), "is not a model name"),
        ("a name of 17 characters", dict(name="a" * 17), "is not a model name"),
        ("a shipped model's name", dict(name="bench"), "takes the name of a shipped model"),
        ("an unknown type", dict(name="crate", xml='<Model type="spaceship"/>'), 'names the type "spaceship"'),
        ("no type", dict(name="crate", xml="<Model/>"), "without <Model type="),
        ("a palette texture", dict(name="crate", texture=png(16, 16, colour_type=3)), "not 8-bit RGB or RGBA"),
        ("a texture of 24 x 16", dict(name="crate", texture=png(24, 16)), "a power of two"),
        ("a texture that is no PNG", dict(name="crate", texture=b"GIF89a" + b"\0" * 40), "not a PNG file"),
        ("an empty mesh", dict(name="crate", obj=""), "has a crate.obj of 0 bytes"),
    ]
    for label, how, words in cases:
        with tempfile.TemporaryDirectory(prefix="town-models-bad-", dir=work) as scratch:
            models, town = os.path.join(scratch, "models"), os.path.join(scratch, "town")
            drop(models, **how)
            done = take_in(models, town, os.path.join(scratch, "work"))
            name = how["name"]
            if done.returncode == 0:
                failures.append(f"{label}: taken in: {done.stdout[-500:]}")
            elif f"the model folder {models}/{name} " not in done.stdout or words not in done.stdout:
                failures.append(f"{label}: no line naming the folder and '{words}': {done.stdout[-800:]}")
            elif os.path.exists(os.path.join(town, "Resources.xml")):
                failures.append(f"{label}: a catalogue was written")


def removed_folder(work):
    """A folder taken in and then deleted leaves nothing behind at the next step."""
    models, town, step = (os.path.join(work, "removed", part) for part in ("models", "town", "step"))
    drop(models, "gone_crate")
    take_in(models, town, step)
    shutil.rmtree(os.path.join(models, "gone_crate"))
    done = take_in(models, town, step)
    with open(os.path.join(town, "Resources.xml")) as f:
        catalogue = f.read()
    if done.returncode != 0 or "gone_crate" in catalogue or os.path.exists(
            os.path.join(town, "MESHES", "gone_crate.obj")) or os.path.exists(
            os.path.join(town, "TEXTURES", "gone_crate.png")):
        failures.append(f"a removed model folder lives on in the run-time folder: {done.stdout[-500:]}")


def serve_and_view(work):
    town = os.path.join(work, "town")
    shutil.copytree(TOWN, town, ignore=shutil.ignore_patterns("*.log"))
    models = os.path.join(work, "models")
    drop(models, "test_crate")
    done = take_in(models, town, os.path.join(work, "step"))
    if done.returncode != 0:
        return failures.append(f"the dropped model was refused: {done.stdout[-1000:]}")
    for path in ("MESHES/test_crate.obj", "TEXTURES/test_crate.png"):
        if not os.path.exists(os.path.join(town, path)):
            failures.append(f"{path} is missing from the run-time folder")
    for catalogue, prefix in (("Resources.xml", ""), ("resources/resources.xml", "../")):
        with open(os.path.join(town, catalogue)) as f:
            text = f.read()
        if (f'<Model id="test_crate" type="big_prop">' not in text
                or f'<Mesh path="{prefix}MESHES/test_crate.obj"/>' not in text or '<Model id="bench"' not in text):
            failures.append(f"{catalogue} does not hold the shipped models and test_crate")

    # Presets that place it: the demo scene and the only area preset.
    resources = os.path.join(town, "resources")
    with open(os.path.join(resources, "demo_scene.xml"), "w") as f:
        f.write('<Preset><Object><Model variants="test_crate"/><Transform><Translate y="3"/></Transform></Object>'
                '</Preset>\n')
    shutil.rmtree(os.path.join(resources, "area_presets"))
    os.mkdir(os.path.join(resources, "area_presets"))
    with open(os.path.join(resources, "area_presets", "crates_1x1.xml"), "w") as f:
        f.write('<Preset width="1" height="1"><Crate><Model variants="test_crate"/><Transform>'
                '<Translate y="3"/></Transform></Crate></Preset>\n')
    port = free_port()
    with open(os.path.join(town, "server_settings.xml"), "w") as f:
        f.write(f'<Settings><Net><Port value="{port}"/></Net><Voln><Size width="6" height="6"/><Seed value="5"/>'
                '</Voln></Settings>\n')
    log_path = os.path.join(work, "server.log")
    with open(log_path, "w") as log:
        server = subprocess.Popen([SERVER], cwd=town, stdout=log, stderr=subprocess.STDOUT)
    try:
        if not wait_listening(server.pid, port, 120):
            with open(log_path) as f:
                return failures.append("the server did not listen: " + f.read()[-1500:])
        with open(log_path) as f:
            log_text = f.read()
        if "test_crate" in log_text:
            failures.append("the server warned about test_crate: " + log_text[-1500:])
        # The town: every object of its nodes around the origin.
        _, objects = town_around_origin(port)
        if b"test_crate\0" not in objects:
            failures.append("no test_crate among the town's objects")

        if not os.environ.get("DISPLAY"):
            print("skipped: the viewer's part needs an X display (run under xvfb-run)")
            return
        shot = os.path.join(work, "shot.png")
        viewer = subprocess.run([VIEWER, "--server", f"127.0.0.1:{port}", "--frames", "20", "--screenshot", shot],
                                cwd=town, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
        if viewer.returncode != 0 or not os.path.exists(shot):
            return failures.append(f"the viewer ended with {viewer.returncode}: {viewer.stdout[-1500:]}")
        if "test_crate" in viewer.stdout:
            failures.append("the viewer said something of test_crate: " + viewer.stdout[-1500:])
        width, height, channels, rows = read_png(shot)
        # Lit magenta: red and blue well above green.
        magenta = sum(1 for row in rows for x in range(0, width * channels, channels)
                      if row[x] > 90 and row[x + 2] > 90 and row[x + 1] < 0.4 * min(row[x], row[x + 2]))
        if magenta < 200:
            failures.append(f"the viewer's frame shows {magenta} magenta pixels of the crate, not at least 200")
        else:
            print(f"ok: the viewer's frame shows the crate ({magenta} magenta pixels)")
        if os.environ.get("TOWN_KEEP_SHOT"):
            shutil.copy(shot, os.environ["TOWN_KEEP_SHOT"])
    finally:
        stop_server(server)


with tempfile.TemporaryDirectory(prefix="town-models-") as scratch:
    refused_folders(scratch)
    removed_folder(scratch)
    serve_and_view(scratch)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
