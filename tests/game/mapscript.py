#!/usr/bin/env python3
"""The game peer's map script for the map message tests, with the worlds
they share made here and the answers in lines read without a JSON parser.

Usage: mapscript.py SCRIPT.json (tools/ on PYTHONPATH). The script is the
peer's ({"context", "assets", "centre", "tiles", "steps"}); "tiles" may also
name a world: "world CX CY" or "everywhere CX CY", and "also" then holds
tiles put over it. After each step:
  m HEX                      its message
  v CX CY CZ L T R B         the view's centre and aware range
  t X Y Z NAME...            a told tile of the view and its things, a line each
"""
import json
import sys

from gamepeer import map as world_map

GROUND, PLAIN, OTHER = 100, 101, 102


def world(cx, cy):
    """Grounds with things on them on the floors the session sees, runs of
    empty tiles between them, and two creatures."""
    tiles = {}
    for z in range(13):
        for x in range(cx - 40, cx + 41):
            for y in range(cy - 30, cy + 31):
                h = (x * 7 + y * 13 + z * 5) % 11
                if h == 0:
                    continue
                things = [{"item": GROUND}]
                if h % 3 == 0:
                    things.append({"item": PLAIN})
                if h % 4 == 1:
                    things.append({"item": OTHER})
                tiles["%d,%d,%d" % (x, y, z)] = things
    tiles["%d,%d,7" % (cx + 1, cy)] = [{"item": GROUND}, {"creature": 5001, "name": "Rat"}]
    tiles["%d,%d,7" % (cx - 2, cy + 1)] = [{"item": GROUND}, {"creature": 5002, "name": "Wolf"}, {"item": PLAIN}]
    return tiles


def everywhere(cx, cy):
    """A ground on every tile of every floor around the centre: what a
    message reads shows as the tiles the map then has."""
    return {"%d,%d,%d" % (x, y, z): [{"item": GROUND}]
            for z in range(16) for x in range(cx - 14, cx + 15) for y in range(cy - 14, cy + 15)}


def main(path):
    with open(path, encoding="utf-8") as f:
        desc = json.load(f)
    if isinstance(desc.get("tiles"), str):
        kind, cx, cy = desc["tiles"].split()
        desc["tiles"] = {"world": world, "everywhere": everywhere}[kind](int(cx), int(cy))
        desc["tiles"].update(desc.pop("also", {}))
    out = []
    for step in world_map.script(desc):
        view = step["view"]
        out.append("m " + step["message"])
        out.append("v " + " ".join(str(n) for n in view["centre"] + view["aware"]))
        out.extend("t %d %d %d %s" % (x, y, z, " ".join(names)) for x, y, z, names in view["tiles"])
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
