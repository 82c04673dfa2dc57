#!/usr/bin/python3
"""Satellite-map chunk files for the tests, in the folder given.

A chunk file is a 32-byte prefix and an LZMA-alone stream (xz --format=lzma)
of a Windows bitmap. The bitmaps come from ImageMagick (BMP3: 24-bit rows
bottom-up; bmp4: 32-bit with bit fields) and from here (rows top-down by a
negative height, other masks, padded rows, broken headers). NAME.rgba holds
ImageMagick's reading of NAME.bmp (convert NAME.bmp -depth 8 rgba:-), the
reference the decoder is compared with.

  chunks.py DIR
"""
import os
import struct
import subprocess
import sys

PREFIX = bytes(range(32))  # not read by the client


def bitmap(width, height, bpp, pixel, topdown=False, compression=0, masks=None, info_size=40):
    """pixel(x, y) -> (r, g, b, a), y counted from the top."""
    stride = (width * bpp // 8 + 3) & ~3
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            r, g, b, a = pixel(x, y)
            if masks:
                value = 0
                for channel, mask in zip((r, g, b, a), masks + [~(masks[0] | masks[1] | masks[2]) & 0xFFFFFFFF]):
                    shift = (mask & -mask).bit_length() - 1 if mask else 0
                    value |= (channel << shift) & mask
                row += struct.pack("<I", value)
            elif bpp == 32:
                row += bytes((b, g, r, a))
            else:
                row += bytes((b, g, r))
        rows.append(bytes(row[:stride]) + bytes(max(0, stride - len(row))))
    if not topdown:
        rows.reverse()
    extra = struct.pack("<III", *masks) if masks else b""
    info = struct.pack("<IiiHHIIiiII", info_size, width, -height if topdown else height, 1, bpp, compression,
                       stride * height, 2835, 2835, 0, 0) + extra
    info += bytes(info_size - len(info)) if info_size > len(info) else b""
    offset = 14 + len(info)
    data = b"".join(rows)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + data


def pattern(x, y):
    return ((x * 7 + y) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF, (x + y * 5) & 0xFF)


def opaque(x, y):
    # ImageMagick takes no alpha from bit fields without an alpha mask.
    return pattern(x, y)[:3] + (255,)


def lzma(data, *options):
    return subprocess.run(["xz", "--format=lzma", "-c", *options], input=data, stdout=subprocess.PIPE,
                          check=True).stdout


def main(folder):
    def path(name):
        return os.path.join(folder, name)

    def convert(*args):
        subprocess.run(["convert", *args], check=True)

    convert("-seed", "7", "-size", "512x512", "plasma:", "-type", "TrueColor", "BMP3:" + path("im24.bmp"))
    convert("-seed", "8", "-size", "512x512", "plasma:", "(", "-size", "512x512", "gradient:white-black", ")",
            "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-define", "bmp:format=bmp4",
            "BMP:" + path("im32.bmp"))
    made = {
        "py24top": bitmap(512, 512, 24, pattern, topdown=True),
        "py32masks": bitmap(512, 512, 32, opaque, compression=3, masks=[0xFF, 0xFF00, 0xFF0000]),
        "py24small": bitmap(3, 2, 24, pattern, topdown=True),
        "py32plain": bitmap(5, 3, 32, pattern),
        "small256": bitmap(256, 256, 24, pattern),
        "comp1": bitmap(4, 4, 24, pattern, compression=1),
        "bf24": bitmap(4, 4, 24, pattern, compression=3, masks=[0xFF0000, 0xFF00, 0xFF]),
    }
    for name, data in made.items():
        with open(path(name + ".bmp"), "wb") as f:
            f.write(data)
    # A bitmap whose pixels stop short of its last row.
    with open(path("truncated.bmp"), "wb") as f:
        f.write(made["py24top"][:-100])

    for name in ("im24", "im32", "py24top", "py32masks", "py24small", "py32plain"):
        with open(path(name + ".rgba"), "wb") as f:
            f.write(subprocess.run(["convert", path(name + ".bmp"), "-depth", "8", "rgba:-"], stdout=subprocess.PIPE,
                                   check=True).stdout)
    for name in ("im24", "im32", "py24top", "py32masks", "small256", "comp1", "bf24", "truncated"):
        with open(path(name + ".bmp"), "rb") as f:
            data = f.read()
        with open(path(name + ".chunk"), "wb") as f:
            f.write(PREFIX + lzma(data))
    with open(path("im24.bmp"), "rb") as f:
        im24 = f.read()
    with open(path("dict128.chunk"), "wb") as f:
        f.write(PREFIX + lzma(im24, "--lzma1=preset=6,dict=128MiB"))
    with open(path("huge.chunk"), "wb") as f:
        f.write(PREFIX + lzma(bytes(67110913)))
    with open(path("short.chunk"), "wb") as f:
        f.write(PREFIX + lzma(im24)[:13])
    with open(path("broken.chunk"), "wb") as f:
        stream = bytearray(lzma(im24))
        stream[200:260] = bytes(60)
        f.write(PREFIX + bytes(stream))


if __name__ == "__main__":
    main(sys.argv[1])
