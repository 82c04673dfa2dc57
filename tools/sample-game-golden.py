#!/usr/bin/env python3
"""The map pictures the sample's F12 should write in the demo world, composed
by mapframe.py from the sample's drawings and the demo world's map, never from
the client:

  sample-game-golden.py [OUT_DIR]    (default tests/fixtures/sample_game)

map-start.png: the player at the start, every creature still at home;
map-east.png: the same after one step east, the player facing east.

The view is the map widget's default: 15 x 11 squares seen, drawn into a frame
of 18 x 14 with the camera at square (8, 6). The picture is that frame less
its border of three squares: read from the frame's lower left at (border / 3,
border / 1.5), as wide and high as the frame less the border."""
import contextlib
import io
import json
import os
import runpy
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DRAWINGS = os.path.join(ROOT, "sample", "things", "drawings")
WORLD = os.path.join(HERE, "gamepeer", "sessions", "demo.json")
TILE = 32
SEEN = (15, 11)
DRAWN = (SEEN[0] + 3, SEEN[1] + 3)
CENTRE = (DRAWN[0] // 2 - 1, DRAWN[1] // 2 - 1)
DIRECTIONS = ("north", "east", "south", "west")
SOUTH = 2  # the direction the peer gives a creature that names none


def sprite(drawing, out):
    """A drawing as the sprite file keeps it: three-byte colours, a pixel
    clear under half alpha and opaque from there."""
    im = Image.open(drawing).convert("RGBA")
    px = im.load()
    for y in range(im.height):
        for x in range(im.width):
            r, g, b, a = px[x, y]
            px[x, y] = (r, g, b, 255) if a >= 128 else (0, 0, 0, 0)
    im.save(out)


def tiles_of(world, grounds):
    """Each square of the world's map: its things bottom up as mapframe
    tokens, grounds first."""
    m = world["map"]
    ox, oy, z = m["origin"]
    tiles = {}
    for row, line in enumerate(m["rows"]):
        for column, key in enumerate(line):
            tiles[(ox + column, oy + row, z)] = [
                ("g:" if item in grounds else "i:") + "item-%d" % item for item in m["legend"][key]]
    return tiles


def scene(world, grounds, camera, facing, pictures):
    tiles = tiles_of(world, grounds)
    player = world["characters"][0]["outfit"]["type"]
    tiles[camera].append("c:outfit-%d-%s" % (player, DIRECTIONS[facing]))
    for c in world["creatures"]:
        tiles[tuple(c["position"])].append(
            "c:outfit-%d-%s" % (c["outfit"]["type"], DIRECTIONS[c.get("direction", SOUTH)]))
    lines = ["camera %d %d %d" % camera,
             "view %d %d %d %d %d" % (DRAWN + CENTRE + (TILE,)),
             "floors 0 %d" % camera[2]]
    for (x, y, z), things in sorted(tiles.items()):
        lines.append("tile %d %d %d 0 %s" % (x, y, z, " ".join(things)))
    for name, path in sorted(pictures.items()):
        lines.append("picture %s %s" % (name, path))
    return "\n".join(lines) + "\n"


def frame(mapframe, text, work):
    path = os.path.join(work, "scene.txt")
    with open(path, "w") as f:
        f.write(text)
    raw = os.path.join(work, "frame.rgba")
    with contextlib.redirect_stdout(io.StringIO()):
        mapframe["main"](path, raw)
    size = (DRAWN[0] * TILE, DRAWN[1] * TILE)
    with open(raw, "rb") as f:
        return Image.frombytes("RGBA", size, f.read())


def picture(im):
    border = 3 * TILE
    width, height = im.width - border, im.height - border
    left, bottom = border // 3, int(border / 1.5)
    top = im.height - bottom - height
    cut = im.crop((left, top, left + width, top + height))
    cut.putalpha(255)
    return cut


def main(argv):
    out = os.path.abspath(argv[0] if argv else os.path.join(ROOT, "tests", "fixtures", "sample_game"))
    os.makedirs(out, exist_ok=True)
    # The frame model and the drawings' table, run as they stand (their mains
    # run only from the command line).
    mapframe = runpy.run_path(os.path.join(HERE, "mapframe.py"))
    assets = runpy.run_path(os.path.join(HERE, "make-sample-game-assets.py"))
    grounds = {iid for iid, _, attrs in assets["ITEMS"] if any(a[0] == "ground" for a in attrs)}
    with open(WORLD, encoding="utf-8") as f:
        world = json.load(f)
    start = tuple(world["start"])
    with tempfile.TemporaryDirectory() as work:
        pictures = {}
        for name in sorted(os.listdir(DRAWINGS)):
            key = os.path.splitext(name)[0]
            pictures[key] = os.path.join(work, name)
            sprite(os.path.join(DRAWINGS, name), pictures[key])
        east = (start[0] + 1, start[1], start[2])
        for name, camera, facing in (("map-start.png", start, SOUTH), ("map-east.png", east, 1)):
            picture(frame(mapframe, scene(world, grounds, camera, facing, pictures), work)).convert("RGB").save(
                os.path.join(out, name))


if __name__ == "__main__":
    main(sys.argv[1:])
