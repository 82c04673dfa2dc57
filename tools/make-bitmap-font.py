#!/usr/bin/python3
"""Writes a bitmap font fixture: a glyph-grid PNG and its .qvfont descriptor.

  make-bitmap-font.py synthetic OUTDIR NAME [options]
      Synthetic glyphs (alpha 0 or 255) of known widths; the widths that a
      reader must measure go to NAME.json with the grid.
  make-bitmap-font.py dejavu OUTDIR NAME [options]
      DejaVu Sans Mono (fonts-dejavu-core) rendered white into the cells,
      its coverage as alpha.

Options: --glyph-size W H (cell), --height H (glyph height), --columns N,
--first-glyph N, --spacing W H, --space-width N, --y-offset N,
--fixed-width N (writes "fixed-glyph-width"), --empty CODE (a cell left
blank; repeatable), --uniform N (every synthetic glyph N wide), --pixel-size N
(DejaVu size).
"""
import argparse
import json
import os

from PIL import Image, ImageDraw, ImageFont

DEJAVU_MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"


def synthetic_width(code, cell_width, uniform):
    if uniform:
        return uniform
    return 1 + (code * 7) % cell_width


def cell_origin(code, args):
    index = code - args.first_glyph
    return (args.glyph_size[0] * (index % args.columns), args.glyph_size[1] * (index // args.columns))


def draw_synthetic(image, args):
    rows = min(args.height, args.glyph_size[1])
    for code in range(args.first_glyph, 256):
        if code in args.empty or code == 32:
            continue
        width = synthetic_width(code, args.glyph_size[0], args.uniform)
        left, top = cell_origin(code, args)
        # A pattern that differs per row and per code, the rightmost column
        # always inked, so clipping and misplaced cells show.
        for y in range(rows):
            for x in range(width):
                if x == width - 1 or (x + y + code) % 3 != 0:
                    image.putpixel((left + x, top + y), (255, 255, 255, 255))


def measured_widths(image, args):
    """What a reader measures: the rightmost inked column over glyph-height
    rows from the cell's top (rows below the cell belong to the next row of
    cells), or the whole cell when nothing is inked."""
    alpha = image.getchannel("A")
    widths = {}
    for code in range(args.first_glyph, 256):
        left, top = cell_origin(code, args)
        box = alpha.crop((left, top, left + args.glyph_size[0], top + args.height)).getbbox()
        widths[code] = box[2] if box else args.glyph_size[0]
    return widths


def draw_dejavu(image, args):
    font = ImageFont.truetype(DEJAVU_MONO, args.pixel_size)
    for code in range(args.first_glyph, 256):
        if code in args.empty or code == 127:
            continue
        left, top = cell_origin(code, args)
        mask = Image.new("L", tuple(args.glyph_size), 0)
        ImageDraw.Draw(mask).text((0, 0), bytes([code]).decode("latin-1"), font=font, fill=255)
        white = Image.new("RGBA", tuple(args.glyph_size), (255, 255, 255, 0))
        white.putalpha(mask)
        image.paste(white, (left, top))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["synthetic", "dejavu"])
    parser.add_argument("outdir")
    parser.add_argument("name")
    parser.add_argument("--glyph-size", type=int, nargs=2, default=[8, 12])
    parser.add_argument("--height", type=int, default=14)
    parser.add_argument("--columns", type=int, default=16)
    parser.add_argument("--first-glyph", type=int, default=32)
    parser.add_argument("--spacing", type=int, nargs=2)
    parser.add_argument("--space-width", type=int)
    parser.add_argument("--y-offset", type=int)
    parser.add_argument("--fixed-width", type=int)
    parser.add_argument("--empty", type=int, action="append", default=[])
    parser.add_argument("--uniform", type=int)
    parser.add_argument("--pixel-size", type=int, default=12)
    args = parser.parse_args()

    rows = (256 - args.first_glyph + args.columns - 1) // args.columns
    # One cell row more than the grid, so a glyph taller than its cell reads
    # transparent pixels, never outside the image.
    size = (args.glyph_size[0] * args.columns, args.glyph_size[1] * rows + max(args.height, args.glyph_size[1]))
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    if args.kind == "synthetic":
        draw_synthetic(image, args)
    else:
        draw_dejavu(image, args)
    widths = measured_widths(image, args)
    os.makedirs(args.outdir, exist_ok=True)
    image.save(os.path.join(args.outdir, args.name + ".png"))

    lines = ["Font", "  name: " + args.name, "  texture: " + args.name,
             "  height: %d" % args.height, "  glyph-size: %d %d" % tuple(args.glyph_size)]
    if args.first_glyph != 32:
        lines.append("  first-glyph: %d" % args.first_glyph)
    if args.spacing:
        lines.append("  spacing: %d %d" % tuple(args.spacing))
    if args.space_width is not None:
        lines.append("  space-width: %d" % args.space_width)
    if args.y_offset is not None:
        lines.append("  y-offset: %d" % args.y_offset)
    if args.fixed_width is not None:
        lines.append("  fixed-glyph-width: %d" % args.fixed_width)
    with open(os.path.join(args.outdir, args.name + ".qvfont"), "w") as out:
        out.write("\n".join(lines) + "\n")

    if args.kind == "synthetic":
        table = {"glyph-size": args.glyph_size, "height": args.height, "columns": args.columns,
                 "first-glyph": args.first_glyph, "texture-size": list(size),
                 "widths": {str(code): width for code, width in widths.items()},
                 "empty": args.empty}
        with open(os.path.join(args.outdir, args.name + ".json"), "w") as out:
            json.dump(table, out, indent=1, sort_keys=True)


if __name__ == "__main__":
    main()
