#!/usr/bin/env python3
"""Draws the sample's game pictures with Pillow and packs them through
make-assets.py into the thing file and sprite file the sample loads for its
demo world (client 1100, 16-bit sprite ids, no alpha channel):

  make-sample-game-assets.py [OUT_DIR]    (default sample/things)

OUT_DIR gets sample.dat, sample.spr and the drawings under drawings/; the
typing mark over a talking creature goes to sample/images/game/console.
Items 100 grass, 101 stone, 102 water, 103 wall, 104 flower, 105 bush;
outfits 1 (the player), 2 (rabbit), 3 (deer), 4 (wanderer), each facing
north, east, south and west. Every picture is drawn here from a fixed seed,
so a run gives the same files."""
import json
import math
import os
import random
import subprocess
import sys

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SIDE = 32
VERSION = 1100
SIGNATURE = 0x44560001
DIRECTIONS = ("north", "east", "south", "west")


def canvas():
    return Image.new("RGBA", (SIDE, SIDE), (0, 0, 0, 0))


def speckled(base, spread, seed):
    """An opaque tile of base colour with a seeded scatter of shades."""
    rng = random.Random(seed)
    im = Image.new("RGBA", (SIDE, SIDE), base + (255,))
    px = im.load()
    for y in range(SIDE):
        for x in range(SIDE):
            d = rng.randint(-spread, spread)
            px[x, y] = tuple(max(0, min(255, c + d)) for c in base) + (255,)
    return im, rng


def grass():
    im, rng = speckled((62, 128, 52), 10, 100)
    d = ImageDraw.Draw(im)
    for _ in range(14):
        x, y = rng.randrange(SIDE), rng.randrange(3, SIDE)
        d.line([(x, y), (x + rng.choice((-1, 0, 1)), y - 3)], fill=(40, 96, 36, 255))
    return im


def stone():
    im, rng = speckled((128, 124, 116), 6, 101)
    d = ImageDraw.Draw(im)
    for row, y in enumerate(range(0, SIDE, 8)):
        d.line([(0, y), (SIDE - 1, y)], fill=(92, 88, 82, 255))
        for x in range(4 * (row % 2), SIDE, 8):
            d.line([(x, y), (x, y + 7)], fill=(92, 88, 82, 255))
    return im


def water():
    im, rng = speckled((40, 84, 168), 6, 102)
    d = ImageDraw.Draw(im)
    for y in range(4, SIDE, 8):
        off = rng.randrange(8)
        for x in range(off, SIDE, 12):
            d.arc([x, y, x + 6, y + 4], 200, 340, fill=(150, 190, 240, 255))
    return im


def wall():
    im, _ = speckled((150, 96, 64), 8, 103)
    d = ImageDraw.Draw(im)
    for row, y in enumerate(range(0, SIDE, 6)):
        d.line([(0, y), (SIDE - 1, y)], fill=(210, 200, 180, 255))
        for x in range(6 * (row % 2), SIDE, 12):
            d.line([(x, y), (x, y + 5)], fill=(210, 200, 180, 255))
    d.rectangle([0, 0, SIDE - 1, SIDE - 1], outline=(70, 44, 30, 255))
    return im


def flower():
    im = canvas()
    d = ImageDraw.Draw(im)
    d.line([(16, 28), (16, 17)], fill=(30, 110, 30, 255), width=2)
    d.ellipse([17, 20, 22, 23], fill=(40, 140, 40, 255))
    for i in range(5):
        a = i * 2 * math.pi / 5
        cx, cy = 16 + 5 * math.cos(a), 13 + 5 * math.sin(a)
        d.ellipse([cx - 3, cy - 3, cx + 3, cy + 3], fill=(230, 80, 150, 255))
    d.ellipse([13, 10, 19, 16], fill=(250, 220, 60, 255))
    return im


def bush():
    im = canvas()
    d = ImageDraw.Draw(im)
    rng = random.Random(105)
    for cx, cy, r in ((11, 18, 9), (21, 18, 9), (16, 11, 9)):
        d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(34, 92, 30, 255))
    for _ in range(30):
        x, y = rng.randrange(5, 27), rng.randrange(4, 26)
        if im.getpixel((x, y))[3]:
            d.point((x, y), fill=(70, 150, 60, 255))
    return im


def eyes(d, direction, x, y, gap, colour):
    """Two eyes facing south, one facing east or west, none facing north."""
    if direction == "south":
        d.point([(x - gap, y), (x + gap, y)], fill=colour)
    elif direction == "east":
        d.point([(x + gap, y)], fill=colour)
    elif direction == "west":
        d.point([(x - gap, y)], fill=colour)


def person(direction, shirt, trousers, hat=None):
    im = canvas()
    d = ImageDraw.Draw(im)
    d.rectangle([11, 24, 14, 30], fill=trousers)
    d.rectangle([17, 24, 20, 30], fill=trousers)
    d.rectangle([10, 13, 21, 24], fill=shirt)
    d.ellipse([11, 3, 20, 13], fill=(236, 196, 160, 255))
    eyes(d, direction, 15, 8, 2, (30, 30, 30, 255))
    if direction == "south":
        d.point([(17, 8)], fill=(30, 30, 30, 255))
    if hat:
        d.polygon([(8, 6), (24, 6), (16, 0)], fill=hat)
    arm = {"east": [(21, 14, 23, 22)], "west": [(8, 14, 10, 22)]}.get(direction,
                                                                       [(8, 14, 10, 22), (21, 14, 23, 22)])
    for box in arm:
        d.rectangle(box, fill=shirt)
    return im


def rabbit(direction):
    im = canvas()
    d = ImageDraw.Draw(im)
    fur = (200, 190, 176, 255)
    body = {"east": [8, 16, 22, 28], "west": [10, 16, 24, 28]}.get(direction, [10, 15, 22, 29])
    d.ellipse(body, fill=fur)
    hx = {"east": 21, "west": 11}.get(direction, 16)
    d.ellipse([hx - 5, 10, hx + 5, 20], fill=fur)
    d.ellipse([hx - 4, 1, hx - 1, 12], fill=fur)
    d.ellipse([hx + 1, 1, hx + 4, 12], fill=fur)
    eyes(d, direction, hx, 14, 2, (20, 20, 20, 255))
    return im


def deer(direction):
    im = canvas()
    d = ImageDraw.Draw(im)
    coat, dark = (150, 96, 48, 255), (96, 60, 30, 255)
    if direction in ("east", "west"):
        d.ellipse([5, 13, 25, 23], fill=coat)
        for x in (8, 11, 19, 22):
            d.line([(x, 22), (x, 30)], fill=dark, width=2)
        hx = 25 if direction == "east" else 6
    else:
        d.ellipse([9, 12, 23, 26], fill=coat)
        for x in (12, 19):
            d.line([(x, 25), (x, 30)], fill=dark, width=2)
        hx = 16
    d.ellipse([hx - 4, 5, hx + 4, 14], fill=coat)
    d.line([(hx - 3, 6), (hx - 6, 0)], fill=dark)
    d.line([(hx + 3, 6), (hx + 6, 0)], fill=dark)
    eyes(d, direction, hx, 9, 2, (20, 20, 20, 255))
    return im


ITEMS = [
    (100, grass, [["ground", 150], ["minimapColor", 24]]),
    (101, stone, [["ground", 100], ["minimapColor", 86]]),
    (102, water, [["ground", 200], ["notWalkable"], ["minimapColor", 40]]),
    (103, wall, [["onBottom"], ["notWalkable"], ["notMoveable"], ["blockProjectile"]]),
    (104, flower, [["notMoveable"]]),
    (105, bush, [["notWalkable"], ["notMoveable"]]),
]
OUTFITS = [
    (1, lambda f: person(f, (60, 90, 170, 255), (70, 60, 50, 255))),
    (2, rabbit),
    (3, deer),
    (4, lambda f: person(f, (120, 70, 140, 255), (50, 50, 70, 255), hat=(90, 50, 110, 255))),
]


def typing_mark():
    im = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    d.rounded_rectangle([0, 0, 15, 11], 3, fill=(250, 250, 240, 255), outline=(40, 40, 40, 255))
    d.polygon([(3, 11), (7, 11), (3, 15)], fill=(250, 250, 240, 255), outline=(40, 40, 40, 255))
    for x in (4, 8, 12):
        d.point([(x, 6), (x - 1, 6)], fill=(40, 40, 40, 255))
    return im


def make_assets(*args, stdin):
    command = [sys.executable, os.path.join(HERE, "make-assets.py"), *args]
    subprocess.run(command, input=stdin.encode(), stdout=subprocess.DEVNULL, check=True)


def main(argv):
    out = os.path.abspath(argv[0] if argv else os.path.join(ROOT, "sample", "things"))
    drawings = os.path.join(out, "drawings")
    os.makedirs(drawings, exist_ok=True)
    sprites, records = {}, []
    for number, (iid, draw, attrs) in enumerate(ITEMS, start=1):
        path = os.path.join(drawings, f"item-{iid}.png")
        draw().save(path)
        sprites[str(number)] = {"png": path}
        records.append({"category": 0, "attrs": attrs, "groups": [{"first": number}]})
    next_sprite = len(ITEMS) + 1
    for oid, draw in OUTFITS:
        for i, facing in enumerate(DIRECTIONS):
            path = os.path.join(drawings, f"outfit-{oid}-{facing}.png")
            draw(facing).save(path)
            sprites[str(next_sprite + i)] = {"png": path}
        records.append({"category": 1, "groups": [{"px": 4, "first": next_sprite}]})
        next_sprite += len(DIRECTIONS)
    records.append({"category": 3})
    things = {"version": VERSION, "features": [],
              "header": [SIGNATURE, ITEMS[-1][0], len(OUTFITS), 0, 1], "records": records}
    make_assets("things", os.path.join(out, "sample.dat"), "-", stdin=json.dumps(things))
    spr = {"signature": SIGNATURE, "count": next_sprite - 1, "sprites": sprites}
    make_assets("spr", os.path.join(out, "sample.spr"), "-", stdin=json.dumps(spr))
    console = os.path.join(os.path.dirname(out), "images", "game", "console")
    os.makedirs(console, exist_ok=True)
    typing_mark().save(os.path.join(console, "typing.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
