#!/usr/bin/python3
"""Pillow's picture of drawn text: glyph cells of a font PNG, tinted with a
colour, composed over a background at the given rectangles.

  compose_text.py FONT.png LIST OUT.rgba WIDTH HEIGHT R G B
LIST holds one glyph a line: dest left top right bottom, src left top right
bottom (inclusive corners). The background is opaque black; OUT gets raw
RGBA bytes, top row first."""
import sys

from PIL import Image


def main():
    font_png, listing, out, width, height, r, g, b = sys.argv[1:9]
    font = Image.open(font_png).convert("RGBA")
    canvas = Image.new("RGBA", (int(width), int(height)), (0, 0, 0, 255))
    tint = Image.new("RGBA", font.size, (int(r), int(g), int(b), 255))
    tint.putalpha(font.getchannel("A"))
    for line in open(listing):
        if not line.strip():
            continue
        dl, dt, dr, db, sl, st, sr, sb = (int(v) for v in line.split())
        assert dr - dl == sr - sl and db - dt == sb - st, line
        glyph = tint.crop((sl, st, sr + 1, sb + 1))
        canvas.alpha_composite(glyph, (dl, dt))
    with open(out, "wb") as f:
        f.write(canvas.tobytes())


if __name__ == "__main__":
    main()
