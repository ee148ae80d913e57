#!/usr/bin/env python3
"""Mean colour of horizontal bands of an 8-bit RGB or RGBA PNG, top band first.

usage: png_bands.py FILE [BANDS]   prints one line "r g b" per band
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from png_reader import read_png  # noqa: E402


def _read(path):
    try:
        return read_png(path)
    except ValueError as e:
        raise SystemExit(str(e))


def main():
    width, height, channels, rows = _read(sys.argv[1])
    bands = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    for band in range(bands):
        sums, count = [0, 0, 0], 0
        for y in range(band * height // bands, (band + 1) * height // bands):
            row = rows[y]
            for x in range(0, width, 4):
                for k in range(3):
                    sums[k] += row[x * channels + k]
                count += 1
        print(" ".join(str(s // max(count, 1)) for s in sums))


main()
