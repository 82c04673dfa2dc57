#!/usr/bin/env python3
"""The bytes of a light map, written out from the light rules rather than from
our C++: the ambient colour of the world light, the sources a frame adds (a
source at the point and in the colour of the one before merges into it, one
already added in the frame is dropped, neither across a shade), the shades
that keep the sources added so far from a cell, and for each cell, in row-major order, the loop
over the sources from its start index on.

Reads a scene from the file named as its argument, one statement a line:
    map W H TILE           cells across and down, pixels a cell
    ambient INTENSITY COLOR
    source X Y INTENSITY COLOR   at frame-buffer pixels
    shade X Y                    the cell under the pixel point
Prints the RGBA bytes of each row as hexadecimal, one row a line.
"""
import math
import struct
import sys


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def channel(value):
    """A colour channel of 0..1 as its byte: times 255 in single precision, truncated."""
    return int(f32(f32(value) * 255.0)) & 0xFF


def ambient_bytes(intensity, index):
    """The world light's colour: the palette colour scaled by intensity / 255."""
    if index <= 0 or index > 215:
        return (0, 0, 0)  # the transparent colour: no light at all
    brightness = f32(intensity / 255.0)
    steps = (index // 36, (index // 6) % 6, index % 6)
    out = []
    for step in steps:
        scaled = int(f32(float(step * 51) * brightness))
        out.append(channel(f32(scaled / 255.0)))
    return tuple(out)


def palette(index):
    if index < 1 or index > 215:
        return (0.0, 0.0, 0.0)
    return tuple(float(step * 51) / 255.0 for step in (index // 36 % 6, index // 6 % 6, index % 6))


def main(path):
    width = height = 0
    tile = 32
    ambient = (255, 255, 255)
    dark = False
    sources = []  # [x, y, intensity, color]
    seen = set()
    starts = []
    at_shade = 0  # sources added before the last shade
    for line in open(path):
        words = line.split()
        if not words:
            continue
        op, args = words[0], [int(w) for w in words[1:]]
        if op == "map":
            width, height, tile = args
            starts = [0] * (width * height)
        elif op == "ambient":
            dark = args[0] < 250
            ambient = ambient_bytes(args[0], args[1])
        elif op == "source":
            x, y, intensity, color = args
            if not dark or intensity == 0:
                continue
            if len(sources) > at_shade and sources[-1][0] == x and sources[-1][1] == y and sources[-1][3] == color:
                sources[-1][2] = max(sources[-1][2], intensity)
                continue
            key = (x, y, intensity, color, at_shade)
            if key in seen:
                continue
            seen.add(key)
            sources.append([x, y, intensity, color])
        elif op == "shade":
            x, y = args
            if 0 <= x and 0 <= y and x // tile < width and y // tile < height:
                starts[(y // tile) * width + x // tile] = len(sources)
                at_shade = len(sources)
        else:
            raise SystemExit("unknown statement: " + op)

    for y in range(height):
        row = []
        for x in range(width):
            cell = list(ambient)
            cx = tile * x + tile // 2
            cy = tile * y + tile // 2
            for sx, sy, intensity, color in sources[starts[y * width + x]:]:
                d2 = (cx - sx) ** 2 + (cy - sy) ** 2
                if d2 > (intensity * tile) ** 2:
                    continue
                v = (intensity - math.sqrt(d2) / tile) * 0.2
                if v < 0.01:
                    continue
                v = min(v, 1.0)
                for i, c in enumerate(palette(color)):
                    cell[i] = max(cell[i], int(c * v * 255.0))
            row.append("%02x%02x%02x%02x" % (cell[0], cell[1], cell[2], 255))
        print("".join(row))


if __name__ == "__main__":
    main(sys.argv[1])
