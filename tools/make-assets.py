#!/usr/bin/env python3
"""The one generator of asset fixtures for the tests and the sample.

Every fixture is described as text by the test that needs it (or in
tests/fixtures); nothing here comes from an existing game.

  make-assets.py encode SCHEMA OUT [TEXT]
      Writes the protobuf file OUT from the text-format description TEXT
      (standard input when absent or '-') through `protoc --encode`.
      SCHEMA: appearances, staticdata or sounds (the root message of each).
  make-assets.py decode SCHEMA FILE
      Prints FILE as text through `protoc --decode`.
  make-assets.py draw-sheet OUT.png SEED
      Draws a 384x384 RGBA sheet picture (Pillow): opaque noise with marks in
      the first cells (see draw_sheet).
  make-assets.py sheet OUT PNG [bmp3|bmp4|bmp5] [key=value ...]
      Writes a sprite sheet file: ImageMagick turns PNG into a 32-bit bitmap,
      `xz --format=lzma` compresses it, and the sheet framing is added. Keys:
      padding=N zero bytes in front (default 3), offset=N patches the bitmap's
      pixel offset, dict=N patches the dictionary size, cut=N drops N bytes
      from the end, short=N compresses only the first N bytes of the bitmap
      (a whole stream that ends before the pixels do).
  make-assets.py spr OUT DESC.json
      Writes a legacy sprite file from a description of runs and prints the
      image each id must give, decoded here on its own: "id mark hex" lines
      (mark 1 when the image counts as having transparent pixels), "id -" for
      none. A sprite described by "png" (a file name) takes its pixels
      from that picture instead of runs.
  make-assets.py things OUT DESC.json
      Writes legacy thing-type records, one after the other, for the client
      version and features of DESC (see things) and prints, per record, the
      file offset where it ends and the attribute names it carries.
  make-assets.py folder DIR DESC.json
      Writes an assets folder (see folder): catalog-content.json as given,
      assets.json.sha256, and protobuf files from text through protoc.
  make-assets.py vxb OUT DESC.json
      Writes a VXB sprite file with Pillow PNGs and prints "id width height
      hex" of each entry's picture.
"""
import json
import os
import random
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROTO_DIR = os.path.join(ROOT, "src", "assets", "proto")

# schema name -> (file, fully qualified root message)
SCHEMAS = {
    "appearances": ("appearances.proto", "pallirex.protobuf.appearances.Appearances"),
    "staticdata": ("staticdata.proto", "pallirex.protobuf.staticdata.Staticdata"),
    "sounds": ("sounds.proto", "pallirex.protobuf.sounds.Sounds"),
}


def protoc(mode, schema, data):
    if schema not in SCHEMAS:
        raise SystemExit(f"make-assets: unknown schema '{schema}' (one of {', '.join(SCHEMAS)})")
    proto, root = SCHEMAS[schema]
    done = subprocess.run(["protoc", "-I", PROTO_DIR, f"--{mode}={root}", proto],
                          input=data, capture_output=True, check=False)
    if done.returncode != 0:
        sys.stderr.write(done.stderr.decode(errors="replace"))
        raise SystemExit(f"make-assets: protoc --{mode} failed for {schema}")
    return done.stdout


def encode(schema, out, text):
    data = protoc("encode", schema, text)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(data)


def read_input(name):
    if name in (None, "-"):
        return sys.stdin.buffer.read()
    with open(name, "rb") as f:
        return f.read()


# --- sprite sheets -----------------------------------------------------------

def draw_sheet(out, seed):
    """Opaque noise (never magenta) with marks: cell 0 of a 32x32 grid holds 4
    fully transparent pixels, cell 1 four of them and one magenta pixel of
    alpha 255, cell 2 a pixel 254,0,255 and one of alpha 128."""
    from PIL import Image
    rng = random.Random(seed)
    im = Image.new("RGBA", (384, 384))
    px = []
    for _ in range(384 * 384):
        r, g, b = rng.randrange(256), rng.randrange(256), rng.randrange(256)
        if (r, g, b) == (255, 0, 255):
            g = 1
        px.append((r, g, b, 255))
    im.putdata(px)
    for x in range(4):
        im.putpixel((x, 5), (x, 2, 3, 0))
        im.putpixel((32 + x, 7), (9, x, 9, 0))
    im.putpixel((40, 9), (255, 0, 255, 255))
    im.putpixel((64, 0), (254, 0, 255, 255))
    im.putpixel((65, 0), (10, 20, 30, 128))
    im.save(out)


def bitmap(png, form):
    """A 32-bit bitmap of PNG by ImageMagick: BMP3 (pixel offset 54), the
    default V5 form (138), or that one with its header cut to V4 (122)."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "sheet.bmp")
        if form == "bmp3":
            args = ["convert", png, "-define", "bmp3:alpha=true", "BMP3:" + out]
        else:
            args = ["convert", png, "-define", "bmp:subtype=ARGB8888", "BMP:" + out]
        subprocess.run(args, check=True)
        with open(out, "rb") as f:
            data = bytearray(f.read())
    if form == "bmp4":
        size, = struct.unpack_from("<I", data, 14)
        if size != 124:
            raise SystemExit(f"make-assets: expected a V5 bitmap header, got {size} bytes")
        del data[14 + 108:14 + 124]
        struct.pack_into("<I", data, 14, 108)
        struct.pack_into("<I", data, 10, struct.unpack_from("<I", data, 10)[0] - 16)
        struct.pack_into("<I", data, 2, len(data))
    return data


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | 0x80 if value else byte)
        if not value:
            return bytes(out)


def sheet(out, png, form="bmp4", **keys):
    data = bitmap(png, form)
    if "offset" in keys:
        struct.pack_into("<I", data, 10, int(keys["offset"], 0))
    if "short" in keys:
        del data[int(keys["short"], 0):]
    done = subprocess.run(["xz", "--format=lzma", "--stdout"], input=bytes(data),
                          capture_output=True, check=True)
    lzma = bytearray(done.stdout) # properties, dictionary size, size, stream
    if "dict" in keys:
        struct.pack_into("<I", lzma, 1, int(keys["dict"], 0))
    body = b"\0" * int(keys.get("padding", "3")) + b"\x70DVS\x01" + varint(len(lzma) - 13) + bytes(lzma)
    cut = int(keys.get("cut", "0"))
    write_file(out, body[:len(body) - cut] if cut else body)


def write_file(out, data):
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(data)


# --- legacy sprite files ----------------------------------------------------

def spr_record(sid, runs, alpha, trim):
    """Pixel data of one sprite. Each run is {"clear": t, "pixels": n} with
    optional "count" (the coloured count written in place of n) and "alpha"
    (of every pixel, default 255); colours are seeded by the id. trim drops
    bytes from the end of the data."""
    rng = random.Random(sid)
    data = bytearray()
    for run in runs:
        n = run.get("pixels", 0)
        data += struct.pack("<HH", run.get("clear", 0), run.get("count", n))
        for _ in range(n):
            data += bytes(rng.randrange(256) for _ in range(3))
            if alpha:
                data.append(run.get("alpha", 255))
    if trim:
        data = data[:len(data) - trim]
    return b"\xff\x00\xff" + struct.pack("<H", len(data)) + bytes(data)


def spr_png_record(path, side, alpha):
    """Pixel data of a sprite drawn in a PNG of side x side: its transparent
    pixels (alpha below 128 without an alpha channel, 0 with one) become the
    clear runs."""
    from PIL import Image
    im = Image.open(path).convert("RGBA")
    if im.size != (side, side):
        raise SystemExit(f"make-assets: {path} is {im.size[0]}x{im.size[1]}, not {side}x{side}")
    pixels = list(im.getdata())
    clear = (lambda p: p[3] == 0) if alpha else (lambda p: p[3] < 128)
    data, at = bytearray(), 0
    while at < len(pixels):
        start = at
        while at < len(pixels) and clear(pixels[at]):
            at += 1
        gap, first = at - start, at
        while at < len(pixels) and not clear(pixels[at]) and at - first < 4096:
            at += 1
        if at == len(pixels) and at == first:
            break # trailing clear pixels need no run
        data += struct.pack("<HH", gap, at - first)
        for p in pixels[first:at]:
            data += bytes(p[:4] if alpha else p[:3])
    return b"\xff\x00\xff" + struct.pack("<H", len(data)) + bytes(data)


def spr_decode(data, side, alpha):
    """The image of one record's pixel data: runs fill the sprite left to
    right, top to bottom; a coloured count covers at most 4096 pixels."""
    total = side * side
    width = 4 if alpha else 3
    out = bytearray(total * 4)
    pos = read = clear_total = 0
    partial = False
    while read + 4 <= len(data) and pos < total:
        clear, count = struct.unpack_from("<HH", data, read)
        read += 4
        clear_total += clear
        if pos + clear > total:
            break
        pos += clear
        n = min(count, 4096)
        if read + n * width > len(data):
            break
        for i in range(n):
            if pos + i < total:
                p = data[read + i * width:read + i * width + width]
                a = p[3] if alpha else 255
                partial |= a != 255
                out[(pos + i) * 4:(pos + i) * 4 + 4] = bytes(p[:3]) + bytes([a])
        pos = min(total, pos + n)
        read += n * width
    clear_total += total - pos
    return out, partial or clear_total > 4


def spr(out, desc):
    u32, alpha, side = desc.get("u32", False), desc.get("alpha", False), desc.get("size", 32)
    count = desc["count"]
    table_at = 8 if u32 else 6
    head = struct.pack("<I", desc.get("signature", 0x5350524B)) + struct.pack("<I" if u32 else "<H", count)
    records, offsets, expect = bytearray(), [], {}
    data_at = table_at + 4 * count
    sprites = desc.get("sprites", {})
    for sid in range(1, count + 1):
        desc = sprites.get(str(sid))
        if desc is None:
            offsets.append(0)
            continue
        if "png" in desc:
            rec = spr_png_record(desc["png"], side, alpha)
        else:
            rec = spr_record(sid, desc.get("runs", []), alpha, desc.get("trim", 0))
        offsets.append(data_at + len(records))
        records += rec
        expect[sid] = spr_decode(rec[5:], side, alpha)
    write_file(out, head + b"".join(struct.pack("<I", o) for o in offsets) + records)
    for sid in range(0, count + 2):
        if sid in expect:
            img, mark = expect[sid]
            print(sid, int(mark), img.hex())
        else:
            print(sid, "-")


def vxb(out, desc):
    """Entries: {"name": "12.png", "width": w, "height": h, "seed": n}; the
    picture is seeded noise with alpha, or with "colors": [[r, g, b, a], ...]
    each pixel a seeded pick of those. Keys version, sprites and
    entry_count override the header fields; "pngs": a folder that gets each
    entry's picture as the PNG file of its name."""
    from io import BytesIO
    from PIL import Image
    entries = desc["entries"]
    index, blobs, lines = bytearray(), bytearray(), []
    for e in entries:
        rng = random.Random(e.get("seed", 1))
        im = Image.new("RGBA", (e["width"], e["height"]))
        if "colors" in e:
            im.putdata([tuple(rng.choice(e["colors"])) for _ in range(e["width"] * e["height"])])
        else:
            im.putdata([tuple(rng.randrange(256) for _ in range(4)) for _ in range(e["width"] * e["height"])])
        buf = BytesIO()
        im.save(buf, "PNG")
        png = buf.getvalue()
        if "pngs" in desc:
            write_file(os.path.join(desc["pngs"], e["name"]), png)
        offset = e.get("offset", len(blobs))
        size = e.get("size", len(png))
        name = e["name"].encode()
        index += struct.pack("<IIH", offset, size, len(name)) + name
        blobs += png
        lines.append(f"{e['name']} {e['width']} {e['height']} {im.tobytes().hex()}")
    head = struct.pack("<BHI", desc.get("version", 1), desc.get("sprites", len(entries)),
                       desc.get("entry_count", len(entries)))
    write_file(out, head + index + blobs)
    print("\n".join(lines))


# --- legacy thing-type records ---------------------------------------------

# Today's attribute codes by name.
THING_ATTRS = {name: code for code, name in enumerate(
    "ground groundBorder onBottom onTop container stackable forceUse multiUse writable writableOnce "
    "fluidContainer splash notWalkable notMoveable blockProjectile notPathable pickupable hangable "
    "hookSouth hookEast rotateable light dontHide translucent displacement elevation lyingCorpse "
    "animateAlways minimapColor lensHelp fullGround ignoreLook cloth market usable wrapable unwrapable "
    "topEffect".split())}
THING_ATTRS.update({"wearOut": 39, "clockExpire": 40, "expire": 41, "expireStop": 42, "podium": 43,
                    "decoKit": 44, "defaultAction": 251, "floorChange": 252, "chargeable": 254})
U16_PAYLOAD = {0, 8, 9, 25, 28, 29, 32, 251}

OLD_740 = {16: 21, 17: 252, 18: 30, 19: 25, 20: 24, 22: 28, 23: 20, 24: 26, 25: 17, 26: 18, 27: 19, 28: 27}


def attr_of_code(c, version):
    """Today's code of the byte c as a file of that client version numbers it."""
    if version >= 1000:
        if c == 16:
            return 253
        if c == 254:
            return 34
        if c == 35:
            return 251
        return c - 1 if c > 16 else c
    if 860 <= version:
        return c
    if 780 <= version:
        if c == 8:
            return 254
        return c - 1 if c > 8 else c
    if 755 <= version:
        return 252 if c == 23 else c
    if 740 <= version:
        if 1 <= c <= 15:
            c += 1
            return {6: 7, 7: 6}.get(c, c)
        return OLD_740.get(c, c)
    return c


def code_of_attr(attr, version):
    """The smallest byte that names attr in that version, or None."""
    for c in range(255):
        if attr_of_code(c, version) == attr:
            return c
    return None


def thing_payload(attr, values, version, features):
    if attr in U16_PAYLOAD:
        return struct.pack("<H", values[0])
    if attr == 21:
        return struct.pack("<HH", values[0], values[1])
    if attr == 24:
        if version < 755:
            return b""
        # Two 16-bit values; feature 116 only makes the reader take them as signed.
        return struct.pack("<HH", values[0] & 0xFFFF, values[1] & 0xFFFF)
    if attr == 33:
        cat, trade, show, name, restrict, level = values
        raw = name.encode()
        return struct.pack("<HHHH", cat, trade, show, len(raw)) + raw + struct.pack("<HH", restrict, level)
    return b""


def thing_group(g, with_type, version, features):
    out = bytearray()
    if with_type:
        out.append(g.get("type", 0))
    w, h = g.get("width", 1), g.get("height", 1)
    out += bytes([w, h])
    if w > 1 or h > 1:
        out.append(g.get("exact", 32))
    layers, px, py, pz = g.get("layers", 1), g.get("px", 1), g.get("py", 1), g.get("pz", 1)
    out += bytes([layers, px, py])
    if version >= 755:
        out.append(pz)
    else:
        pz = 1
    phases = g.get("phases", 1)
    out.append(phases)
    if phases > 1 and 59 in features:
        a = g.get("anim", {})
        out += struct.pack("<BiB", a.get("sync", 0), a.get("loop", 0), a.get("start", 0) & 0xFF)
        for i in range(phases):
            lo, hi = a.get("durations", [])[i] if i < len(a.get("durations", [])) else (100, 100)
            out += struct.pack("<II", lo, hi)
    count = g.get("count", w * h * layers * px * py * pz * phases)
    first = g.get("first", 1)
    ids = g.get("sprites", list(range(first, first + count)))
    out += b"".join(struct.pack("<I" if 18 in features else "<H", i) for i in ids)
    return out


def things(out, desc):
    """DESC: {"version": V, "features": [18, 59, 71, 116], "records": [...]}.
    A record: {"category": 0-3, "attrs": [[name, payload...] or
    ["raw", byte, payload bytes...]],
    "all": true (every attribute the version can name, with payload 100 +
    code), "end": false (no 0xFF), "groups": [{"type", "width", "height",
    "exact", "layers", "px", "py", "pz", "phases", "anim": {"sync", "loop",
    "start", "durations"}, "first" or "sprites", "count"}]}. With "header",
    the file starts with the thing-type file header (offsets count it)."""
    version, features = desc["version"], set(desc.get("features", []))
    data, lines = bytearray(), []
    if "header" in desc: # [signature, items, creatures, effects, missiles]
        sig, *counts = desc["header"]
        data += struct.pack("<I4H", sig, *counts)
    for rec in desc["records"]:
        names = []
        attrs = list(rec.get("attrs", []))
        if rec.get("all"):
            for name, code in THING_ATTRS.items():
                if code_of_attr(code, version) is not None:
                    attrs.append([name, 100 + code, 200 + code] if code != 33 else
                                 [name, 1, 2, 3, "ware", 4, 5])
        for a in attrs:
            if a[0] == "raw": # a byte as it stands, then payload bytes
                data += bytes(a[1:])
                continue
            attr = THING_ATTRS[a[0]]
            code = code_of_attr(attr, version)
            if code is None:
                raise SystemExit(f"make-assets: version {version} cannot name '{a[0]}'")
            data.append(code)
            data += thing_payload(attr, a[1:], version, features)
            names.append(a[0])
        if rec.get("end", True):
            data.append(0xFF)
        groups = rec.get("groups", [{}])
        with_type = rec.get("category", 0) == 1 and 71 in features
        if with_type:
            data.append(len(groups))
        for g in groups:
            data += thing_group(g, with_type, version, features)
        lines.append(" ".join([str(len(data))] + names))
    write_file(out, data)
    print("\n".join(lines))


def folder(out, desc):
    """DESC: {"catalog": JSON value written as catalog-content.json (absent:
    none), "hash": text of assets.json.sha256 (absent: none), "protos":
    [{"schema": appearances|staticdata, "file": name, "text": text format}],
    "files": {name: text}}."""
    os.makedirs(out, exist_ok=True)
    if "catalog" in desc:
        write_file(os.path.join(out, "catalog-content.json"), json.dumps(desc["catalog"]).encode())
    if "hash" in desc:
        write_file(os.path.join(out, "assets.json.sha256"), desc["hash"].encode())
    for p in desc.get("protos", []):
        encode(p["schema"], os.path.join(out, p["file"]), p["text"].encode())
    for name, text in desc.get("files", {}).items():
        write_file(os.path.join(out, name), text.encode())


def main(argv):
    if len(argv) == 3 and argv[0] == "draw-sheet":
        draw_sheet(argv[1], int(argv[2]))
        return 0
    if len(argv) >= 3 and argv[0] == "sheet":
        form = argv[3] if len(argv) > 3 and "=" not in argv[3] else "bmp4"
        keys = dict(a.split("=", 1) for a in argv[3:] if "=" in a)
        sheet(argv[1], argv[2], form, **keys)
        return 0
    if len(argv) == 3 and argv[0] in ("spr", "vxb", "things", "folder"):
        desc = json.loads(read_input(argv[2]))
        {"spr": spr, "vxb": vxb, "things": things, "folder": folder}[argv[0]](argv[1], desc)
        return 0
    if len(argv) >= 3 and argv[0] == "encode":
        encode(argv[1], argv[2], read_input(argv[3] if len(argv) > 3 else None))
        return 0
    if len(argv) == 3 and argv[0] == "decode":
        sys.stdout.buffer.write(protoc("decode", argv[1], read_input(argv[2])))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
