#!/usr/bin/env python3
"""The four uniforms of a map shader, written out from their formulas rather
than from our C++, in single precision as the shaders get them.

Reads one case a line from the file named as its argument:
    CX CY CZ  SX SY SZ  LEFT TOP RIGHT BOTTOM  RECTW RECTH  DRAWW DRAWH  VCX VCY  TILE  ZOOM
(the camera, the camera when the shader was set, the source rectangle's
corners, the frame buffer's size, the draw dimension, the virtual centre
offset, the tile size and the pool's scale factor). Prints per case:
    zoom walkX walkY centreX centreY globalX globalY   each as %.9g
"""
import struct
import sys


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def trunc_div(a, b):
    """Integer division towards zero, as the client's integers divide."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def main(path):
    for line in open(path):
        v = line.split()
        if not v:
            continue
        cx, cy, cz, sx, sy, sz, left, top, right, bottom, rw, rh, dw, dh, vx, vy, tile = map(int, v[:17])
        zoom = f32(float(v[17]))
        dz = cz - sz
        walk = (f32(tile * (vx + cx - sx + dz) / rw), f32(-(tile * (vy + cy - sy + dz)) / rh))
        mx, my = trunc_div(left + right, 2), trunc_div(top + bottom, 2)
        centre = (f32(mx / rw), f32(1.0 - f32(my / rh)))
        glob = (f32((cx - trunc_div(dw, 2)) * tile / rh), f32((trunc_div(dh, 2) - cy) * tile / rh))
        print(" ".join("%.9g" % x for x in (zoom,) + walk + centre + glob))


if __name__ == "__main__":
    main(sys.argv[1])
