#!/usr/bin/python3
"""Reader and writer of QVMM minimap files, for the minimap tests.

Layout (little-endian): "QVMM", u16 start, u16 version, u32 flags, u16
length + description; at start, block records: u16 x, u16 y, u8 floor,
u16 size, size bytes of zlib data inflating to 4096 three-byte tiles
(flags, colour, speed) in the order (y % 64) * 64 + x % 64; the end record
x = y = 65535, floor 255.

  qvmm.py write DIR < recipes.json   writes {name: recipe, ...} into DIR (bad files too)
  qvmm.py read FILE...             prints the files as a JSON list

A write recipe: {"signature", "version", "flags", "description", "start"
(default: right after the description), "records": [...], "end" (default
true), "truncate" (keep this many bytes; negative: drop them from the end)}.
A record has x, y, z and one of
"tiles" ([[index, flags, colour, speed], ...] over never-seen tiles),
"inflated" (hex bytes compressed as they are) or "data" (hex bytes written
as the compressed payload), and optionally "size" (the announced size).
"""
import json
import os
import struct
import sys
import zlib

TILES = 4096
TILE_BYTES = TILES * 3
DEFAULT_TILE = (0, 255, 10)


def tile_bytes(tiles):
    data = bytearray(bytes(DEFAULT_TILE) * TILES)
    for index, flags, color, speed in tiles:
        data[index * 3:index * 3 + 3] = bytes((flags, color, speed))
    return bytes(data)


def write(path, recipe):
    description = recipe.get("description", "QVMM 1.0").encode()
    header_size = 12 + 2 + len(description)
    start = recipe.get("start", header_size)
    out = bytearray()
    out += recipe.get("signature", "QVMM").encode()
    out += struct.pack("<HHI", start, recipe.get("version", 1), recipe.get("flags", 0))
    out += struct.pack("<H", len(description)) + description
    out += bytes(max(0, start - len(out)))
    for r in recipe.get("records", []):
        if "tiles" in r:
            payload = zlib.compress(tile_bytes(r["tiles"]), 3)
        elif "inflated" in r:
            payload = zlib.compress(bytes.fromhex(r["inflated"]), 3)
        else:
            payload = bytes.fromhex(r["data"])
        out += struct.pack("<HHBH", r["x"], r["y"], r["z"], r.get("size", len(payload))) + payload
    if recipe.get("end", True):
        out += struct.pack("<HHB", 65535, 65535, 255)
    if "truncate" in recipe:
        out = out[:recipe["truncate"]]
    with open(path, "wb") as f:
        f.write(out)


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    signature, start, version, flags, length = struct.unpack_from("<4sHHIH", data, 0)
    description = data[14:14 + length].decode()
    result = {"signature": signature.decode(), "start": start, "version": version, "flags": flags,
              "description": description, "blocks": [], "end": False}
    pos = start
    while True:
        x, y, z = struct.unpack_from("<HHB", data, pos)
        pos += 5
        if (x, y, z) == (65535, 65535, 255):
            result["end"] = True
            break
        (size,) = struct.unpack_from("<H", data, pos)
        pos += 2
        compressed = data[pos:pos + size]
        pos += size
        tiles = zlib.decompress(compressed)
        if len(tiles) != TILE_BYTES:
            raise ValueError("block %d,%d,%d inflates to %d bytes" % (x, y, z, len(tiles)))
        seen = [[i] + list(tiles[i * 3:i * 3 + 3]) for i in range(TILES)
                if tuple(tiles[i * 3:i * 3 + 3]) != DEFAULT_TILE]
        result["blocks"].append({"x": x, "y": y, "z": z, "compressed": compressed.hex(), "tiles": seen})
    result["trailing"] = len(data) - pos
    return result


if __name__ == "__main__":
    if sys.argv[1] == "write":
        for name, recipe in json.load(sys.stdin).items():
            write(os.path.join(sys.argv[2], name), recipe)
    else:
        json.dump([read(path) for path in sys.argv[2:]], sys.stdout)
