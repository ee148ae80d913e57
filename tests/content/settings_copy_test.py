#!/usr/bin/env python3
"""The build's copy of a file a user may edit in the run-time folder
(server_settings.xml, the catalogues and generator files) never undoes the edit.

  settings_copy_test.py CMAKE SCRIPT

Runs the copy step (cmake -P SCRIPT) as each configure runs it, over a scratch
shipped file, run-time copy and record of the last shipped file.
"""
import os
import subprocess
import sys
import tempfile

cmake, script = sys.argv[1], sys.argv[2]
failures = []
SHIPPED_A, SHIPPED_B, EDIT = "<Settings>a</Settings>\n", "<Settings>b</Settings>\n", "<Settings>mine</Settings>\n"


class Folder:
    def __init__(self, root):
        self.source = os.path.join(root, "content", "server_settings.xml")
        self.copy = os.path.join(root, "town", "server_settings.xml")
        self.record = os.path.join(root, "shipped", "server_settings.xml")
        os.makedirs(os.path.dirname(self.source))
        self.adopt = False

    def write(self, path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def read_copy(self):
        if not os.path.exists(self.copy):
            return None
        with open(self.copy) as f:
            return f.read()

    def configure(self):
        adopt = [f"-DUSER_FILE_ADOPT_UNRECORDED={'ON' if self.adopt else 'OFF'}"]
        done = subprocess.run([cmake, f"-DUSER_FILE_SOURCE={self.source}", f"-DUSER_FILE_COPY={self.copy}",
                               f"-DUSER_FILE_SHIPPED={self.record}"] + adopt + ["-P", script],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        if done.returncode != 0:
            failures.append(f"cmake -P ended with {done.returncode}: {done.stdout}")
        return done.stdout


# Each case: name, then steps of (what is done before a configure, the copy
# expected after it, whether one line must say the edit was kept).
def ship(text):
    return lambda f: f.write(f.source, text)


def edit(text):
    return lambda f: f.write(f.copy, text)


def delete_copy(f):
    os.remove(f.copy)


def nothing(f):
    pass


def legacy_copy(f):
    # A run-time folder from before the record existed.
    f.write(f.copy, EDIT)
    os.remove(f.record)


def adopting(f):
    f.adopt = True


def unrecorded_copy(text):
    def make(f):
        f.write(f.copy, text)
        if os.path.exists(f.record):
            os.remove(f.record)
    return make


cases = [
    ("with adoption, a copy from before the records is replaced, and edits after it are kept",
     [(adopting, None, False), (ship(SHIPPED_A), SHIPPED_A, False),
      (unrecorded_copy("<Settings>older</Settings>\n"), SHIPPED_A, False), (ship(SHIPPED_B), SHIPPED_B, False),
      (edit(EDIT), EDIT, False), (ship(SHIPPED_A), EDIT, True)]),
    ("a fresh folder gets the shipped file", [(ship(SHIPPED_A), SHIPPED_A, False)]),
    ("an untouched copy follows the shipped file",
     [(ship(SHIPPED_A), SHIPPED_A, False), (ship(SHIPPED_B), SHIPPED_B, False)]),
    ("an edit is kept while the shipped file stays",
     [(ship(SHIPPED_A), SHIPPED_A, False), (edit(EDIT), EDIT, False), (nothing, EDIT, False)]),
    ("an edit is kept over a changed shipped file, said once",
     [(ship(SHIPPED_A), SHIPPED_A, False), (edit(EDIT), EDIT, False), (ship(SHIPPED_B), EDIT, True),
      (nothing, EDIT, False)]),
    ("a deleted edit brings the shipped file back",
     [(ship(SHIPPED_A), SHIPPED_A, False), (edit(EDIT), EDIT, False), (delete_copy, SHIPPED_A, False)]),
    ("a copy older than the record is kept and said",
     [(ship(SHIPPED_A), SHIPPED_A, False), (legacy_copy, EDIT, True), (nothing, EDIT, False)]),
    ("an edit equal to the new shipped file is quiet",
     [(ship(SHIPPED_A), SHIPPED_A, False), (edit(SHIPPED_B), SHIPPED_B, False), (ship(SHIPPED_B), SHIPPED_B, False),
      (ship(SHIPPED_A), SHIPPED_A, False)]),
]

for name, steps in cases:
    with tempfile.TemporaryDirectory(prefix="town-settings-copy-") as root:
        folder = Folder(root)
        for number, (action, expected, said) in enumerate(steps, 1):
            action(folder)
            out = folder.configure()
            got = folder.read_copy()
            if got != expected:
                failures.append(f"{name}, step {number}: the copy holds {got!r}, expected {expected!r}")
            lines = [l for l in out.splitlines() if "keeps your edits" in l]
            if said and (len(lines) != 1 or folder.copy not in lines[0]):
                failures.append(f"{name}, step {number}: expected one line naming the kept copy, got {out!r}")
            if not said and out.strip():
                failures.append(f"{name}, step {number}: expected silence, got {out!r}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
