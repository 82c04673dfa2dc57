#!/usr/bin/env python3
"""The map view's geometry and screen mapping, written out step by step from
the view's description rather than from its C++: tile size and draw
dimension from a visible dimension, the frame-buffer source for a
destination, the stretch factors, and the map position under a window point.

Reads one case a line from the file named as its argument:
    w h aa sprite hud kind ox oy rx ry rw rh mx my [px py]...
kind 0: free camera; 1: the free camera moved by (ox, oy) pixels; 2: a
followed creature with walk offset (ox, oy). The camera starts at
(1000, 1000, 7). (rx, ry, rw, rh) is the map rectangle, (mx, my) the mouse,
and each (px, py) a window point to map.

Prints one line a case:
    src l t r b stretch h v hover x,y,z points p1 p2 ...
with "-" for the invalid position. Floats are single precision as in the
client: every operation is rounded to 32 bits.
"""
import struct
import sys

CAMERA = (1000, 1000, 7)


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def idiv(a, b):
    """Integer division toward zero, as C++ divides."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def irem(a, b):
    return a - b * idiv(a, b)


def geometry(w, h, aa, sprite):
    scale = 2.0 if aa == 2 else 1.0
    d = max(w, h)
    while d > 100:
        d //= 2
        scale /= 2
    tile = int(f32(sprite * scale))
    draw = (w + 3, h + 3)
    return {
        "scale": scale,
        "tile": tile,
        "vis": (w, h),
        "draw": draw,
        "vco": (draw[0] // 2 - 1, draw[1] // 2 - 1),
    }


def source(g, dest_w, dest_h, offset):
    tile = g["tile"]
    x = int((g["draw"][0] - g["vis"][0] - 1) * 0.5) * tile
    y = int((g["draw"][1] - g["vis"][1] - 1) * 0.5) * tile
    x += int(f32(offset[0] * g["scale"]))
    y += int(f32(offset[1] * g["scale"]))
    vw = g["vis"][0] * tile
    vh = g["vis"][1] * tile
    if dest_w != 0 and dest_h != 0:
        h = vh
        w = idiv(h * dest_w, dest_h)
        if vw < w:
            w = vw
            h = idiv(dest_h * vw, dest_w)
    else:
        w, h = vw, vh
    x += idiv(vw - w, 2)
    y += idiv(vh - h, 2)
    return (x, y, x + w - 1, y + h - 1)


def width(r):
    return r[2] - r[0] + 1


def height(r):
    return r[3] - r[1] + 1


def transform(g, camera, offset, point, size):
    src = source(g, size[0], size[1], offset)
    sh = f32(width(src) / size[0])
    sv = f32(height(src) / size[1])
    px = int(f32(sh * point[0])) + src[0]
    py = int(f32(sv * point[1])) + src[1]
    tx = int(f32(px / g["tile"])) + camera[0] + g["vco"][0] - g["draw"][0] + 2
    ty = int(f32(py / g["tile"])) + camera[1] + g["vco"][1] - g["draw"][1] + 2
    if tx < 0 and ty < 0:
        return None
    return (tx, ty, camera[2])


def position(g, camera, offset, rect, hud, point):
    x = int(f32(point[0] * hud))
    y = int(f32(point[1] * hud))
    if not (rect[0] <= x <= rect[2] and rect[1] <= y <= rect[3]):
        return None
    return transform(g, camera, offset, (x - rect[0], y - rect[1]), (width(rect), height(rect)))


def mouse_point(mx, my, hud):
    if hud != 1.0:
        keep = f32(1.0 - f32(1.0 / hud))
        mx = int(f32(mx - f32(mx * keep)))
        my = int(f32(my - f32(my * keep)))
        mx = int(f32(mx * hud))
        my = int(f32(my * hud))
    return mx, my


def show(p):
    return "-" if p is None else "%d,%d,%d" % p


def run_case(fields):
    w, h, aa, sprite = (int(v) for v in fields[:4])
    hud = float(fields[4])
    kind, ox, oy, rx, ry, rw, rh, mx, my = (int(v) for v in fields[5:14])
    points = [(int(fields[i]), int(fields[i + 1])) for i in range(14, len(fields), 2)]

    g = geometry(w, h, aa, sprite)
    camera = CAMERA
    offset = (0, 0)
    if kind == 1:
        tiles_x, tiles_y = idiv(ox, sprite), idiv(oy, sprite)
        camera = (camera[0] + tiles_x, camera[1] + tiles_y, camera[2])
        offset = (irem(ox, sprite) if tiles_x else ox, irem(oy, sprite) if tiles_y else oy)
    elif kind == 2:
        offset = (ox, oy)

    rect = (rx, ry, rx + rw - 1, ry + rh - 1)
    src = source(g, rw, rh, offset)
    stretch_h = f32(rw / width(src)) if width(src) != 0 else 1.0
    stretch_v = f32(rh / height(src)) if height(src) != 0 else 1.0
    hover = position(g, camera, offset, rect, hud, mouse_point(mx, my, hud))
    mapped = [show(position(g, camera, offset, rect, hud, p)) for p in points]
    return "src %d %d %d %d stretch %.9g %.9g hover %s points %s" % (
        src + (stretch_h, stretch_v, show(hover), " ".join(mapped)))


def main():
    with open(sys.argv[1]) as cases:
        for line in cases:
            fields = line.split()
            if fields:
                print(run_case(fields))


if __name__ == "__main__":
    main()
