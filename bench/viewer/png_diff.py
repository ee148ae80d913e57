#!/usr/bin/env python3
"""Compares two PNG pictures of the same size pixel by pixel.

usage: png_diff.py BEFORE.png AFTER.png
Prints "mean_abs R G B all; max R G B; pixels_differing N of M".
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from png_reader import read_png  # noqa: E402


def main():
    wa, ha, ba, rows_a = read_png(sys.argv[1])
    wb, hb, bb, rows_b = read_png(sys.argv[2])
    if (wa, ha) != (wb, hb):
        sys.exit("png_diff: %dx%d against %dx%d" % (wa, ha, wb, hb))
    sums = [0, 0, 0]
    peaks = [0, 0, 0]
    differing = 0
    for line_a, line_b in zip(rows_a, rows_b):
        for x in range(wa):
            pixel_differs = False
            for c in range(3):
                d = abs(line_a[x * ba + c] - line_b[x * bb + c])
                sums[c] += d
                if d > peaks[c]:
                    peaks[c] = d
                pixel_differs = pixel_differs or d != 0
            differing += pixel_differs
    n = wa * ha
    means = [s / n for s in sums]
    print("mean_abs %.3f %.3f %.3f %.3f; max %d %d %d; pixels_differing %d of %d"
          % (means[0], means[1], means[2], sum(means) / 3, peaks[0], peaks[1], peaks[2], differing, n))


if __name__ == "__main__":
    main()
