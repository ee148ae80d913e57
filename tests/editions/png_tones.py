#!/usr/bin/env python3
"""Prints the share of grey, sepia-toned and white pixels of an 8-bit RGB(A) PNG.

Output: one line "grey=<f> sepia=<f> white=<f> pixels=<n>", fractions 0..1.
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
    width, height, bpp, rows = _read(sys.argv[1])
    grey = sepia = white = 0
    for line in rows:
        for x in range(0, width * bpp, bpp):
            r, g, b = line[x], line[x + 1], line[x + 2]
            if abs(r - g) <= 2 and abs(g - b) <= 2:
                grey += 1
            if r >= g >= b and r - b >= 8:
                sepia += 1
            if r >= 250 and g >= 250 and b >= 250:
                white += 1
    n = width * height
    print(f'grey={grey / n:.3f} sepia={sepia / n:.3f} white={white / n:.3f} pixels={n}', flush=True)


if __name__ == '__main__':
    main()
