#!/usr/bin/python3
"""apng.py make FILE: writes an animated PNG of 100 frames of 512x512 RGBA.
apng.py decode FILE N: decodes every frame of FILE, N times, with Pillow."""
import sys

from PIL import Image, ImageDraw


def make(path):
    frames = []
    for i in range(100):
        im = Image.new("RGBA", (512, 512), (i * 2, 40, 255 - i * 2, 255))
        d = ImageDraw.Draw(im)
        for k in range(12):
            x = (i * 5 + k * 41) % 480
            d.ellipse((x, k * 40, x + 60, k * 40 + 60), fill=(k * 20, 255 - k * 20, i, 128 + k * 10))
        frames.append(im)
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=40, loop=0)


def decode(path, n):
    total = 0
    for _ in range(n):
        with Image.open(path) as im:
            for i in range(im.n_frames):
                im.seek(i)
                im.load()
                total += im.getpixel((511, 511))[3]
    print(total)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        decode(sys.argv[2], int(sys.argv[3]))
