#!/usr/bin/python3
"""Writes the PNG and APNG test suite into a folder, with the RGBA pixels that
outside decoders (Pillow, ImageMagick) give for each file.

For every case NAME: NAME.png, NAME.rgba (the frames' RGBA bytes one after the
other) and a line of manifest.txt: "NAME width height frames hidden delays...".
"""
import io
import os
import random
import struct
import subprocess
import sys
import zlib

from PIL import Image

SIGNATURE = b"\x89PNG\r\n\x1a\n"
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def image_data(w, h, ct, depth, pixels, interlace):
    """pixels[y][x] is a tuple of samples. Filter type 0 on every row."""
    raw = bytearray()
    if not interlace:
        for y in range(h):
            raw += b"\x00" + pack_row([s for x in range(w) for s in pixels[y][x]], depth)
    else:
        for x0, y0, dx, dy in ADAM7:
            cols = list(range(x0, w, dx))
            if not cols:
                continue
            for y in range(y0, h, dy):
                raw += b"\x00" + pack_row([s for x in cols for s in pixels[y][x]], depth)
    return zlib.compress(bytes(raw), 9)


def ihdr(w, h, ct, depth, interlace):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ct, 0, 0, 1 if interlace else 0))


def write_png(w, h, ct, depth, pixels, interlace=False, palette=None, trns=None):
    out = SIGNATURE + ihdr(w, h, ct, depth, interlace)
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", image_data(w, h, ct, depth, pixels, interlace))
    return out + chunk(b"IEND", b"")


def sample16(rng):
    # High byte v; the low byte stays within 100 of v so that decoders which
    # round to 8 bits and decoders which drop the low byte agree.
    v = rng.randrange(256)
    return v * 256 + min(255, max(0, v + rng.randint(-100, 100)))


def random_pixels(rng, w, h, ct, depth, palette_size=0):
    n = CHANNELS[ct]
    pixels = []
    for _ in range(h):
        row = []
        for _ in range(w):
            if ct == 3:
                row.append((rng.randrange(palette_size),))
            elif depth == 16:
                row.append(tuple(sample16(rng) for _ in range(n)))
            else:
                row.append(tuple(rng.randrange(1 << depth) for _ in range(n)))
        pixels.append(row)
    return pixels


def oracle_rgba(path, frames=1):
    with open(path, "rb") as f:
        data = f.read()
    depth, ct = data[24], data[25]
    im = Image.open(path)
    if depth == 16:
        # Pillow keeps 16-bit gray as integers and compares a 16-bit tRNS key
        # with 8-bit samples; ImageMagick gives the exact 16-bit RGBA, reduced
        # here to its high bytes as 16-bit decoding to 8 bits does.
        wide = subprocess.run(["convert", path, "-depth", "16", "-endian", "MSB", "RGBA:-"], check=True,
                              stdout=subprocess.PIPE).stdout
        return wide[0::2]
    if ct == 0 and depth < 8 and "transparency" in im.info:
        # Pillow compares the tRNS gray key with the scaled samples.
        return subprocess.run(["convert", path, "-depth", "8", "RGBA:-"], check=True,
                              stdout=subprocess.PIPE).stdout
    if frames == 1:
        return im.convert("RGBA").tobytes()
    images, source_only = compose_apng(data)
    assert len(images) == frames, (path, len(images), frames)
    if source_only and depth == 8:
        # Pillow's reader is right where nothing is blended "over".
        for i in range(frames):
            im.seek(i)
            assert im.convert("RGBA").tobytes() == images[i], (path, i)
    return b"".join(images)

def split_chunks(data):
    pos, out = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        out.append((kind, data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    return out


def compose_apng(data):
    """The animation's images by the APNG rules: each frame decoded by Pillow
    as a PNG of its own, "over" done by Pillow's alpha_composite. (Pillow's
    own APNG reader blends "over" with a paste through the frame's alpha,
    which gets the alpha channel wrong, so it only checks the "source"
    files.)"""
    chunks = split_chunks(data)
    head = chunks[0][1]
    width, height = struct.unpack(">II", head[:8])
    header = [c for c in chunks[1:] if c[0] not in (b"acTL", b"fcTL", b"fdAT", b"IDAT", b"IEND")
              and chunks.index(c) < next(i for i, c2 in enumerate(chunks) if c2[0] == b"IDAT")]
    frames, current, seen_idat = [], None, False
    for kind, body in chunks:
        if kind == b"fcTL":
            _, fw, fh, x, y, dn, dd, dop, bop = struct.unpack(">IIIIIHHBB", body)
            current = {"box": (x, y, fw, fh), "dispose": dop, "blend": bop, "data": b"", "default": not seen_idat}
            frames.append(current)
        elif kind == b"IDAT":
            if not seen_idat and (current is None):
                frames.append({"box": (0, 0, width, height), "dispose": 0, "blend": 0, "data": b"",
                               "default": True, "hidden": True})
                current = frames[-1]
            seen_idat = True
            current["data"] += body
        elif kind == b"fdAT":
            current["data"] += body[4:]

    def decode(frame):
        x, y, fw, fh = frame["box"]
        png = SIGNATURE + chunk(b"IHDR", struct.pack(">II", fw, fh) + head[8:])
        png += b"".join(chunk(k, b) for k, b in header) + chunk(b"IDAT", frame["data"]) + chunk(b"IEND", b"")
        return Image.open(io.BytesIO(png)).convert("RGBA")

    canvas = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    images, first = [], True
    for frame in frames:
        picture = decode(frame)
        if frame.get("hidden"):
            images.append(picture.tobytes())
            continue
        x, y, fw, fh = frame["box"]
        blend, dispose = frame["blend"], frame["dispose"]
        if first and dispose == 2:
            dispose = 1
        first = False
        before = canvas.copy()
        if blend == 0:
            canvas.paste(picture, (x, y))
        else:
            region = canvas.crop((x, y, x + fw, y + fh))
            canvas.paste(Image.alpha_composite(region, picture), (x, y))
        images.append(canvas.tobytes())
        if dispose == 1:
            canvas.paste((0, 0, 0, 0), (x, y, x + fw, y + fh))
        elif dispose == 2:
            canvas = before
    return images, all(f["blend"] == 0 for f in frames)


def still_cases(rng):
    cases = []
    sizes = [(13, 7), (1, 1), (3, 2), (17, 9)]
    for ct, depths in [(0, [1, 2, 4, 8, 16]), (2, [8, 16]), (3, [1, 2, 4, 8]), (4, [8, 16]), (6, [8, 16])]:
        for depth in depths:
            for w, h in sizes:
                palette = None
                psize = 0
                if ct == 3:
                    psize = min(1 << depth, 40)
                    palette = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(psize)]
                pixels = random_pixels(rng, w, h, ct, depth, psize)
                # Every size interlaced; the first one also plain, as the twin.
                for interlace in (False, True) if (w, h) == sizes[0] else (True,):
                    name = f"ct{ct}_d{depth}_{'i' if interlace else 'n'}_{w}x{h}"
                    cases.append((name, write_png(w, h, ct, depth, pixels, interlace, palette)))
    # Transparency chunks: one gray value, one RGB colour, palette alphas.
    for depth in (2, 8, 16):
        w, h = 11, 5
        pixels = random_pixels(rng, w, h, 0, depth)
        key = pixels[0][0][0]
        for interlace in (False, True):
            cases.append((f"trns_gray_d{depth}_{int(interlace)}",
                          write_png(w, h, 0, depth, pixels, interlace, trns=struct.pack(">H", key))))
    for depth in (8, 16):
        w, h = 9, 6
        pixels = random_pixels(rng, w, h, 2, depth)
        pixels[3][4] = pixels[0][0]
        key = pixels[0][0]
        cases.append((f"trns_rgb_d{depth}", write_png(w, h, 2, depth, pixels, trns=struct.pack(">HHH", *key))))
    palette = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(16)]
    pixels = random_pixels(rng, 10, 10, 3, 4, 16)
    alphas = bytes([0, 64, 128, 200, 255, 7])  # shorter than the palette: the rest are opaque
    for interlace in (False, True):
        cases.append((f"trns_palette_{int(interlace)}", write_png(10, 10, 3, 4, pixels, interlace, palette, alphas)))
    # Files written by the outside tools themselves.
    im = Image.new("RGBA", (21, 12))
    im.putdata([(rng.randrange(256), rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(21 * 12)])
    buf = io.BytesIO()
    im.save(buf, "PNG", optimize=True)
    cases.append(("pillow_rgba", buf.getvalue()))
    buf = io.BytesIO()
    im.convert("P", palette=Image.ADAPTIVE, colors=7).save(buf, "PNG", bits=3)
    cases.append(("pillow_palette", buf.getvalue()))
    return cases


def pillow_apng(frames, **options):
    buf = io.BytesIO()
    frames[0].save(buf, "PNG", save_all=True, append_images=frames[1:], **options)
    return buf.getvalue()


def rgba_frame(rng, w, h, alpha_choices=(0, 255)):
    im = Image.new("RGBA", (w, h))
    im.putdata([(rng.randrange(256), rng.randrange(256), rng.randrange(256), rng.choice(alpha_choices))
                for _ in range(w * h)])
    return im


def patched(base, rng, box, alpha_choices):
    im = base.copy()
    x, y, w, h = box
    im.paste(rgba_frame(rng, w, h, alpha_choices), (x, y))
    return im


def crafted_apng(w, h, default, frames, hidden, interlace=False):
    """frames: (x, y, fw, fh, pixels, delay_num, delay_den, dispose, blend)."""
    seq = 0
    out = SIGNATURE + ihdr(w, h, 6, 8, interlace)
    out += chunk(b"acTL", struct.pack(">II", len(frames), 0))
    body = b""

    def fctl(f):
        nonlocal seq
        x, y, fw, fh, _, dn, dd, dop, bop = f
        data = struct.pack(">IIIIIHHBB", seq, fw, fh, x, y, dn, dd, dop, bop)
        seq += 1
        return chunk(b"fcTL", data)

    if not hidden:
        body += fctl(frames[0])
        default = frames[0][4]
        rest = frames[1:]
    else:
        rest = frames
    body += chunk(b"IDAT", image_data(w, h, 6, 8, default, interlace))
    for f in rest:
        body += fctl(f)
        data = image_data(f[2], f[3], 6, 8, f[4], interlace)
        body += chunk(b"fdAT", struct.pack(">I", seq) + data)
        seq += 1
    return out + body + chunk(b"IEND", b"")


def px(rng, w, h, alphas=(0, 90, 255)):
    return [[(rng.randrange(256), rng.randrange(256), rng.randrange(256), rng.choice(alphas)) for _ in range(w)]
            for _ in range(h)]


def animated_cases(rng):
    cases = []
    w, h = 12, 10
    base = rgba_frame(rng, w, h)
    seq = [base]
    for box in [(2, 2, 5, 4), (6, 5, 4, 3), (0, 0, 3, 3)]:
        seq.append(patched(seq[-1], rng, box, (0, 255)))
    cases.append(("apng_source_none", pillow_apng(seq, duration=[40, 100, 0, 250], loop=3, disposal=0, blend=0)))
    soft = [base] + [patched(base, rng, box, (0, 30, 128, 200, 255)) for box in [(1, 1, 6, 6), (4, 3, 7, 6), (0, 0, 12, 10)]]
    cases.append(("apng_over_none", pillow_apng(soft, duration=80, disposal=0, blend=1)))
    cases.append(("apng_over_background", pillow_apng(soft, duration=[10, 20, 30, 40], disposal=1, blend=1)))
    cases.append(("apng_over_previous", pillow_apng(soft, duration=50, disposal=2, blend=1)))
    cases.append(("apng_mixed_ops", pillow_apng(soft, duration=[15, 25, 35, 45], disposal=[2, 1, 0, 2], blend=[0, 1, 1, 0])))
    cases.append(("apng_hidden_default", pillow_apng(seq, duration=[70, 80, 90], default_image=True, disposal=1, blend=1)))
    first = seq[0].convert("RGB").quantize(64)
    pal = [first] + [im.convert("RGB").quantize(palette=first) for im in seq[1:]]
    for p in pal:
        p.info["transparency"] = 3
    cases.append(("apng_palette", pillow_apng(pal, duration=60, disposal=0, blend=0)))
    gray = [im.convert("L") for im in seq]
    cases.append(("apng_gray", pillow_apng(gray, duration=60, disposal=0, blend=0)))

    # The first played frame smaller than the canvas, after a hidden default image.
    cw, ch = 9, 8
    frames = [(2, 3, 4, 3, px(rng, 4, 3), 1, 10, 0, 1),
              (0, 0, 5, 5, px(rng, 5, 5), 3, 0, 2, 1),
              (4, 2, 5, 6, px(rng, 5, 6), 0, 5, 1, 1),
              (1, 1, 3, 3, px(rng, 3, 3), 7, 100, 0, 0)]
    cases.append(("apng_crafted_hidden", crafted_apng(cw, ch, px(rng, cw, ch, (255,)), frames, hidden=True)))
    frames[0] = (0, 0, cw, ch, px(rng, cw, ch), 2, 1, 2, 1)
    # Pillow cannot read interlaced animation frames: its oracle is the
    # non-interlaced twin.
    cases.append(("apng_crafted_visible_interlaced", crafted_apng(cw, ch, None, frames, hidden=False, interlace=True),
                  crafted_apng(cw, ch, None, frames, hidden=False)))
    return cases


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20261215)
    lines = []
    for name, data, *twin in still_cases(rng) + animated_cases(rng):
        path = os.path.join(out, name + ".png")
        with open(path, "wb") as f:
            f.write(data)
        if twin:
            path = os.path.join(out, name + ".twin.png")
            with open(path, "wb") as f:
                f.write(twin[0])
        im = Image.open(path)
        frames = getattr(im, "n_frames", 1)
        hidden = 1 if im.info.get("default_image") else 0
        delays = []
        for i in range(frames):
            im.seek(i)
            if hidden and i == 0:
                continue
            if frames > 1:
                delays.append(str(int(im.info.get("duration", 0))))
        with open(os.path.join(out, name + ".rgba"), "wb") as f:
            f.write(oracle_rgba(path, frames))
        lines.append(" ".join([name, str(im.width), str(im.height), str(frames), str(hidden)] + delays))
    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
