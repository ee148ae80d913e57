#!/usr/bin/env python3
"""Measures the viewers' screenshots (8-bit RGB or RGBA PNGs).

  png_measure.py diff BEFORE.png AFTER.png
      two pictures of the same size compared pixel by pixel:
      "mean_abs R G B all; max R G B; pixels_differing N of M"
  png_measure.py edges FILE.png [--rows FIRST:LAST] ...
      edge energy: the standard deviation of the Laplacian of the grey
      picture, over the whole of it or a band of rows (a blurred picture has
      less); a row band applies to the files named after it
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from png_reader import read_png  # noqa: E402


def diff(before, after):
    wa, ha, ba, rows_a = read_png(before)
    wb, hb, bb, rows_b = read_png(after)
    if (wa, ha) != (wb, hb):
        sys.exit("png_measure: %dx%d against %dx%d" % (wa, ha, wb, hb))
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


def grey_rows(path):
    width, _, channels, rows = read_png(path)
    return [[0.299 * line[x * channels] + 0.587 * line[x * channels + 1] + 0.114 * line[x * channels + 2]
             for x in range(width)] for line in rows]


def edge_energy(rows, first, last):
    values = []
    for y in range(max(1, first), min(len(rows) - 1, last)):
        up, row, down = rows[y - 1], rows[y], rows[y + 1]
        for x in range(1, len(row) - 1):
            values.append(up[x] + down[x] + row[x - 1] + row[x + 1] - 4 * row[x])
    mean = sum(values) / len(values)
    return math.sqrt(sum((v - mean) ** 2 for v in values) / len(values))


def edges(args):
    first, last = 0, 1 << 30
    for arg in args:
        if arg.startswith('--rows'):
            continue
        if ':' in arg and arg.replace(':', '').isdigit():
            first, last = map(int, arg.split(':'))
            continue
        print('%-50s %6.2f' % (arg, edge_energy(grey_rows(arg), first, last)))


def main(args):
    if len(args) == 3 and args[0] == "diff":
        return diff(args[1], args[2])
    if len(args) >= 2 and args[0] == "edges":
        return edges(args[1:])
    sys.exit(__doc__.strip())


if __name__ == "__main__":
    main(sys.argv[1:])
