#!/usr/bin/env python3
"""Edge energy of screenshots: the standard deviation of the Laplacian of the
grey image, over the whole picture or a band of rows (a blurred picture has
less). Reads the viewers' 8-bit RGB/RGBA PNGs with the standard library only.

  edge_energy.py FILE.png [--rows FIRST:LAST] ...
"""
import math
import struct
import sys
import zlib


def read_png(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path + ': not a PNG'
    pos, idat, width = 8, b'', 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour in (2, 6), path + ': wants 8-bit RGB or RGBA'
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw, stride = zlib.decompress(idat), width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([0.299 * line[x * channels] + 0.587 * line[x * channels + 1] + 0.114 * line[x * channels + 2]
                     for x in range(width)])
        prev = line
    return rows


def edge_energy(rows, first, last):
    values = []
    for y in range(max(1, first), min(len(rows) - 1, last)):
        up, row, down = rows[y - 1], rows[y], rows[y + 1]
        for x in range(1, len(row) - 1):
            values.append(up[x] + down[x] + row[x - 1] + row[x + 1] - 4 * row[x])
    mean = sum(values) / len(values)
    return math.sqrt(sum((v - mean) ** 2 for v in values) / len(values))


def main(args):
    first, last = 0, 1 << 30
    for arg in args:
        if arg.startswith('--rows'):
            continue
        if ':' in arg and arg.replace(':', '').isdigit():
            first, last = map(int, arg.split(':'))
            continue
        print('%-50s %6.2f' % (arg, edge_energy(read_png(arg), first, last)))


if __name__ == '__main__':
    main(sys.argv[1:])
