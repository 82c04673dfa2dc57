#!/usr/bin/python3
"""Pillow's drawing of a polyline, the reference of the graph line test.

  polyline.py WIDTH HEIGHT LINE_WIDTH X,Y X,Y ...

Prints HEIGHT rows of WIDTH characters, '#' where the line covers a pixel.
"""
import sys

from PIL import Image, ImageDraw


def main(argv):
    width, height, line = int(argv[1]), int(argv[2]), int(argv[3])
    points = [tuple(int(v) for v in p.split(",")) for p in argv[4:]]
    image = Image.new("L", (width, height), 0)
    ImageDraw.Draw(image).line(points, fill=255, width=line)
    pixels = image.load()
    for y in range(height):
        print("".join("#" if pixels[x, y] else "." for x in range(width)))


if __name__ == "__main__":
    main(sys.argv)
