#!/usr/bin/env python3
"""What a map view records into the map pool for one frame, written out from
the view's placement rules rather than from its C++: the visible floors from
the deepest up, each floor's squares diagonal by diagonal, the tile point of
each thing, the walking queue, fades, see-through roofs, the shadow under the
camera, a flush per floor and the crosshair. Things are one or two squares a
side and without elevation: a one-square ground draws at draw order 0,
anything else at 2; a two-square thing reaches one square left and up of its
tile point.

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
                               THINGS: g (ground) and i (item), bottom up,
                               G and I the same things two squares a side,
                               c a one-square creature standing there (drawn
                               after the items); a thing may name its own
                               picture: g:NAME
    picture NAME FILE          the PNG a kind of thing (g, i, G, I, c or
                               crosshair), or a thing that names NAME, is
                               drawn with, for --compose
Prints one command a line:
    rect X,Y WxH OPACITY ORDER | fill X,Y WxH OPACITY ORDER | flush

With --compose OUT it also writes the frame those commands paint over an
opaque black frame buffer (Pillow), each batch between flushes stacked by
draw order, raw RGBA, top row first; the alpha byte
says how exact a pixel is: 255 where only opaque pixels were put down, 0
where one was blended in.
"""
import struct
import sys

SIDE = {"g": 1, "i": 1, "G": 2, "I": 2, "c": 1}


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def number(x):
    return "%g" % f32(x)


def compose(commands, pictures, size, out):
    from PIL import Image, ImageChops
    frame = Image.new("RGBA", size, (0, 0, 0, 255))
    exact = Image.new("L", size, 255)
    # The pool stacks a batch by draw order, each order in the order added.
    batches, batch = [], []
    for command in commands + ["flush"]:
        if command == "flush":
            batches += sorted(batch, key=lambda c: c[0])
            batch = []
        else:
            batch.append(command)
    for _, picture, x, y, w, h, opacity in batches:
        if picture is None:
            layer = Image.new("RGBA", (w, h), (0, 0, 0, 255))
        else:
            layer = Image.open(pictures[picture]).convert("RGBA")
            if layer.size != (w, h):
                layer = layer.resize((w, h), Image.NEAREST)
        if opacity != 1.0:
            alpha = layer.getchannel("A").point(lambda a: round(a * opacity))
            layer.putalpha(alpha)
        # Pasted through a frame-sized layer so parts outside are cut off.
        whole = Image.new("RGBA", size, (0, 0, 0, 0))
        whole.paste(layer, (x, y))
        frame = Image.alpha_composite(frame, whole)
        exact = ImageChops.darker(exact, whole.getchannel("A").point(lambda a: 0 if 0 < a < 255 else 255))
    frame.putalpha(exact)
    with open(out, "wb") as f:
        f.write(frame.tobytes())


def main(path, composed=None):
    tiles = {}
    pictures = {}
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
        elif key == "picture":
            pictures[args[0]] = args[1]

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
    painted = []  # (order, kind, x, y, w, h, opacity) per rect or fill, and "flush"
    opacity = 1.0

    def draw(p, transparent, reference):
        nonlocal opacity
        if transparent:
            near = abs(p[0] - reference[0]) <= scene["range"] and abs(p[1] - reference[1]) <= scene["range"]
            opacity = 0.16 if near else 0.7
        x, y = point(*p)
        things = [(t[0], t[2:] or t[0]) for t in tiles[p][1]]  # (kind, picture)
        grounds = [t for t in things if t[0] in "gG"]
        items = [t for t in things if t[0] in "iI"]
        creatures = [t for t in things if t[0] == "c"]
        for kind, picture in grounds + items + creatures:
            order = 0 if kind == "g" else 2
            side = SIDE[kind] * size
            left, top = x - side + size, y - side + size
            out.append("rect %d,%d %dx%d %s %d" % (left, top, side, side, number(opacity), order))
            painted.append((order, picture, left, top, side, side, f32(opacity)))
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
            painted.append((4, None, 0, 0, width * size, height * size, f32(scene["shadow"])))
        if scene["mode"] == 1:
            opacity = 1.0
        out.append("flush")
        painted.append("flush")

    if scene["hover"]:
        x, y = point(*scene["hover"])
        out.append("rect %d,%d %dx%d 1 0" % (x, y, size, size))
        painted.append((0, "crosshair", x, y, size, size, 1.0))
    print("\n".join(out))
    if composed:
        compose(painted, pictures, (width * size, height * size), composed)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[2] == "--compose":
        main(sys.argv[1], sys.argv[3])
    else:
        main(sys.argv[1])
