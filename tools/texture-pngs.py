#!/usr/bin/python3
"""Writes PNG files of every channel layout the texture upload handles, with the
bytes Pillow decodes for each, into a folder.

For every case NAME: NAME.png and NAME.raw (Pillow's bytes in the file's own
mode: RGBA, RGB, L or LA), and a line of manifest.txt: "NAME mode width height".
"""
import os
import random
import sys

from PIL import Image

CHANNELS = {"RGBA": 4, "RGB": 3, "L": 1, "LA": 2}


def main(folder):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20261216)
    lines = []
    for mode, channels in CHANNELS.items():
        for width, height in ((5, 3), (7, 1)):
            name = f"{mode.lower()}_{width}x{height}"
            data = bytes(rng.randrange(256) for _ in range(width * height * channels))
            image = Image.frombytes(mode, (width, height), data)
            image.save(os.path.join(folder, name + ".png"))
            decoded = Image.open(os.path.join(folder, name + ".png"))
            with open(os.path.join(folder, name + ".raw"), "wb") as out:
                out.write(decoded.tobytes())
            with open(os.path.join(folder, name + ".rgba"), "wb") as out:
                out.write(decoded.convert("RGBA").tobytes())
            lines.append(f"{name} {mode} {width} {height}")
    with open(os.path.join(folder, "manifest.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
