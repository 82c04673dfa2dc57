#!/usr/bin/python3
# Draws the launcher's background picture: a framed night landscape on a black
# surround (the launcher cuts the surround away), with a calm band at the bottom
# for the status line, the progress bar and the buttons.
# Usage: tools/launcher-background.py [out.png]  (default launcher/assets/launcher-background.png)
import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

W, H = 1024, 576
FRAME = (34, 22, W - 34, H - 22)
RADIUS = 40


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "launcher", "assets", "launcher-background.png")
    rnd = random.Random(1807)

    scene = Image.new("RGB", (W, H))
    d = ImageDraw.Draw(scene)
    # Sky: deep blue at the top to a warm dusk at the horizon.
    top, mid, low = (16, 22, 52), (44, 40, 96), (150, 84, 70)
    for y in range(H):
        t = y / (H * 0.62)
        d.line([(0, y), (W, y)], fill=lerp(top, mid, t / 0.6) if t < 0.6 else lerp(mid, low, min((t - 0.6) / 0.4, 1)))
    for _ in range(160):
        x, y = rnd.randrange(W), rnd.randrange(int(H * 0.5))
        v = rnd.randrange(150, 256)
        d.point((x, y), fill=(v, v, min(255, v + 20)))
    # Moon with a soft halo.
    halo = Image.new("L", (W, H))
    ImageDraw.Draw(halo).ellipse((790, 50, 950, 210), fill=120)
    halo = halo.filter(ImageFilter.GaussianBlur(28))
    scene.paste((255, 236, 200), (0, 0), halo)
    d.ellipse((832, 92, 908, 168), fill=(250, 240, 214))
    # Mountain ranges, far to near.
    for base, amp, colour, seed in ((330, 90, (58, 46, 88), 3), (380, 70, (38, 30, 62), 5), (430, 50, (24, 22, 40), 9)):
        r = random.Random(seed)
        phase = [r.uniform(0, 6.28) for _ in range(3)]
        pts = [(0, H)]
        for x in range(0, W + 8, 8):
            y = base - amp * (0.5 * math.sin(x / 97 + phase[0]) + 0.3 * math.sin(x / 41 + phase[1])
                              + 0.2 * math.sin(x / 17 + phase[2]))
            pts.append((x, y))
        pts.append((W, H))
        d.polygon(pts, fill=colour)
    # A calm band for the status line, the progress bar and the buttons.
    band = Image.new("RGB", (W, H), (20, 18, 30))
    mask = Image.new("L", (W, H))
    md = ImageDraw.Draw(mask)
    for y in range(int(H * 0.74), H):
        md.line([(0, y), (W, y)], fill=min(235, int((y - H * 0.74) * 9)))
    scene.paste(band, (0, 0), mask)
    # Title.
    try:
        font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 76)
    except OSError:
        font = ImageFont.load_default()
    text = "DORNAVEL"
    box = d.textbbox((0, 0), text, font=font)
    tx = (W - (box[2] - box[0])) // 2
    d.text((tx + 3, 99), text, font=font, fill=(12, 8, 20))
    d.text((tx, 96), text, font=font, fill=(236, 196, 104))

    # The framed scene on a black surround (kept at most 13 so it is cut away).
    pic = Image.new("RGB", (W, H), (4, 4, 6))
    frame = Image.new("L", (W, H))
    ImageDraw.Draw(frame).rounded_rectangle(FRAME, RADIUS, fill=255)
    pic.paste(scene, (0, 0), frame)
    ImageDraw.Draw(pic).rounded_rectangle(FRAME, RADIUS, outline=(180, 150, 80), width=3)
    pic = pic.quantize(colors=192, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).convert("RGB")
    pic.save(out, optimize=True)


if __name__ == "__main__":
    main()
