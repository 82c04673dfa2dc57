#!/usr/bin/python3
"""What FreeType (through freetype-py) and Pillow give for a TrueType font.

ttf_oracle.py glyphs FONT SIZE STROKE R G B A   -> JSON on stdout:
  ascender, height (size metrics >> 6) and per code 32..255 the advance,
  bitmap width, rows, left, top and coverage (hex); with STROKE > 0 the
  sizes are those of the stroked border and "cell" is Pillow's
  alpha_composite of the stroke-coloured border under the white glyph.
ttf_oracle.py zero-space SRC DST        -> copy of SRC whose space has no advance
ttf_oracle.py low-ascender SRC DST ASC  -> copy of SRC with hhea ascent ASC
"""
import ctypes
import json
import sys

import freetype
from freetype import raw
from PIL import Image


def stroked(face, stroker):
    """The border as (owner, bitmap glyph): the owner frees the glyph when dropped."""
    glyph = face.glyph.get_glyph()
    error = raw.FT_Glyph_StrokeBorder(ctypes.byref(glyph._FT_Glyph), stroker._FT_Stroker, 0, 1)
    if error:
        raise RuntimeError("FT_Glyph_StrokeBorder failed")
    return glyph, glyph.to_bitmap(freetype.FT_RENDER_MODE_NORMAL, 0, True)


def coverage(bitmap):
    """width x rows bytes, rows top-down (pitch-aware)."""
    data, pitch = bytes(bitmap.buffer), abs(bitmap.pitch)
    rows = [data[y * pitch: y * pitch + bitmap.width] for y in range(bitmap.rows)]
    if bitmap.pitch < 0:
        rows.reverse()
    return b"".join(rows)


def composite(border, glyph, left, top, colour):
    w, h = border.width, border.rows
    r, g, b, a = colour
    base = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    base.putdata([(r, g, b, (k * a + 127) // 255) for k in coverage(border)])
    over = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    gw, gh = glyph.width, glyph.rows
    if gw and gh:
        white = Image.new("RGBA", (gw, gh), (255, 255, 255, 0))
        white.putalpha(Image.frombytes("L", (gw, gh), coverage(glyph)))
        over.paste(white, (left, top))
    return Image.alpha_composite(base, over).tobytes().hex()




def glyphs(path, size, stroke, colour):
    face = freetype.Face(path)
    face.set_pixel_sizes(0, size)
    stroker = None
    if stroke > 0:
        stroker = freetype.Stroker()
        stroker.set(stroke * 64, freetype.FT_STROKER_LINECAP_ROUND, freetype.FT_STROKER_LINEJOIN_ROUND, 0)
    out = {"ascender": face.size.ascender >> 6, "height": face.size.height >> 6, "glyphs": {}}
    for c in range(32, 256):
        face.load_char(c, freetype.FT_LOAD_DEFAULT)
        advance = (face.glyph.advance.x + 32) >> 6
        entry = {}
        if stroker:
            owner, border = stroked(face, stroker)
            bitmap = border.bitmap
            entry = {"advance": advance + stroke, "width": bitmap.width, "rows": bitmap.rows,
                     "left": border.left, "top": border.top}
            face.glyph.render(freetype.FT_RENDER_MODE_NORMAL)
            dx = face.glyph.bitmap_left - border.left
            dy = border.top - face.glyph.bitmap_top
            entry["cell"] = composite(bitmap, face.glyph.bitmap, dx, dy, colour)
        else:
            face.glyph.render(freetype.FT_RENDER_MODE_NORMAL)
            bitmap = face.glyph.bitmap
            entry = {"advance": advance, "width": bitmap.width, "rows": bitmap.rows,
                     "left": face.glyph.bitmap_left, "top": face.glyph.bitmap_top,
                     "coverage": coverage(bitmap).hex()}
        out["glyphs"][str(c)] = entry
    json.dump(out, sys.stdout)


def edited(src, dst, edit):
    from fontTools.ttLib import TTFont
    font = TTFont(src)
    edit(font)
    font.save(dst)


def main(argv):
    if argv[0] == "glyphs":
        glyphs(argv[1], int(argv[2]), int(argv[3]), tuple(int(v) for v in argv[4:8]))
    elif argv[0] == "zero-space":
        edited(argv[1], argv[2], lambda f: f["hmtx"].metrics.__setitem__("space", (0, f["hmtx"]["space"][1])))
    elif argv[0] == "low-ascender":
        edited(argv[1], argv[2], lambda f: setattr(f["hhea"], "ascent", int(argv[3])))
    else:
        sys.exit("unknown command " + argv[0])


if __name__ == "__main__":
    main(sys.argv[1:])
