#!/usr/bin/env python3
"""What a map view records into the map pool for one frame, written out from
the view's placement rules rather than from its C++: the visible floors from
the deepest up, each floor's squares diagonal by diagonal, the tile point of
each thing, the walking queue, fades, see-through roofs, the shadow under the
camera, a flush per floor and the crosshair. Things are one square in size
and without elevation: a ground draws at draw order 0, a common item at 2.

Reads a scene from the file named as its argument, one statement a line:
    camera X Y Z
    view W H CX CY TILE        draw dimension, virtual centre offset, tile size
    floors FIRST LAST          the first and last visible floors; cameras
                               lie on the sea floor (7) or above it
    mode M                     the floor view mode (4: roofs see-through)
    shadow INTENSITY
    range R                    the transparent-floor view range
    fade Z LEVEL               a floor's fade level (1 unless given)
    hover X Y Z                a crosshair is drawn there
    tile X Y Z WALKER THINGS   WALKER 1: a creature walks across it;
                               THINGS: g (ground) and i (item), bottom up
Prints one command a line:
    rect X,Y WxH OPACITY ORDER | fill X,Y WxH OPACITY ORDER | flush
"""
import struct
import sys


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def number(x):
    return "%g" % f32(x)


def main(path):
    tiles = {}
    fades = {}
    scene = {"shadow": 0.0, "range": 2, "mode": 0, "hover": None}
    for line in open(path):
        words = line.split()
        if not words:
            continue
        key, args = words[0], words[1:]
        if key == "camera":
            scene["camera"] = tuple(map(int, args))
        elif key == "view":
            scene["view"] = tuple(map(int, args))
        elif key == "floors":
            scene["floors"] = tuple(map(int, args))
        elif key == "mode":
            scene["mode"] = int(args[0])
        elif key == "shadow":
            scene["shadow"] = float(args[0])
        elif key == "range":
            scene["range"] = int(args[0])
        elif key == "fade":
            fades[int(args[0])] = float(args[1])
        elif key == "hover":
            scene["hover"] = tuple(map(int, args))
        elif key == "tile":
            x, y, z, walker = map(int, args[:4])
            tiles[(x, y, z)] = (walker == 1, args[4:])

    cx, cy, cz = scene["camera"]
    width, height, ox, oy, size = scene["view"]
    first, last = scene["floors"]

    def point(x, y, z):
        return ((x - cx + (z - cz) + ox) * size, (y - cy + (z - cz) + oy) * size)

    # The cache: every floor from the last up to the first, the squares of
    # each diagonal from the lowest one up to the right; diagonals past the
    # draw height start in the row just below it.
    # Fading and see-through modes also collect the floors a roof hides.
    collect = 0 if scene["mode"] in (1, 4) else first
    floors = {}
    lowest, highest = cz, cz
    for z in range(last, collect - 1, -1):
        listed = []
        for j in range(width + height - 1):
            ix = 0 if j < height else j - height
            iy = j - ix
            while iy >= 0 and ix < width:
                n = cz - z
                p = (cx + ix - ox + n, cy + iy - oy + n, z)
                # Squares with things or a walker crossing have something to draw.
                if p in tiles and (tiles[p][0] or tiles[p][1]):
                    listed.append(p)
                ix += 1
                iy -= 1
        floors[z] = listed
        if listed:
            lowest = min(lowest, z)
            highest = max(highest, z)

    out = []
    opacity = 1.0

    def draw(p, transparent, reference):
        nonlocal opacity
        if transparent:
            near = abs(p[0] - reference[0]) <= scene["range"] and abs(p[1] - reference[1]) <= scene["range"]
            opacity = 0.16 if near else 0.7
        x, y = point(*p)
        things = tiles[p][1]
        grounds = [t for t in things if t == "g"]
        items = [t for t in things if t == "i"]
        for _ in grounds:
            out.append("rect %d,%d %dx%d %s 0" % (x, y, size, size, number(opacity)))
        for _ in items:
            out.append("rect %d,%d %dx%d %s 2" % (x, y, size, size, number(opacity)))
        if transparent:
            opacity = 1.0

    for z in range(highest, lowest - 1, -1):
        fade = fades.get(z, 1.0)
        if fade == 0:
            break
        if fade < 0.99:
            opacity = fade
        reference = (cx + (cz - z), cy + (cz - z))
        transparent = scene["mode"] == 4 and z < first and reference[0] <= 0xFFFF and reference[1] <= 0xFFFF
        queue = []
        for p in floors.get(z, []):
            queue.append(p)
            north_east = (p[0] + 1, p[1] - 1, p[2])
            if north_east in tiles and tiles[north_east][0]:
                continue
            for q in reversed(queue):
                draw(q, transparent, reference)
            queue = []
        for q in reversed(queue):
            draw(q, transparent, reference)
        if scene["shadow"] > 0 and z == cz + 1:
            out.append("fill 0,0 %dx%d %s 4" % (width * size, height * size, number(scene["shadow"])))
        if scene["mode"] == 1:
            opacity = 1.0
        out.append("flush")

    if scene["hover"]:
        x, y = point(*scene["hover"])
        out.append("rect %d,%d %dx%d 1 0" % (x, y, size, size))
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
