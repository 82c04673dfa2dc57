#!/usr/bin/python3
"""Writes the animated PNGs of the texture manager tests into a folder, with
the RGBA bytes Pillow decodes for each seek(i) as NAME.I.rgba.

anim: default image outside the animation, then 3 frames of 100/200/300 ms, loop 2.
single: default image outside the animation, then one animation frame.
still: a plain PNG.
"""
import random
import sys

from PIL import Image

out = sys.argv[1]
rng = random.Random(7)


def picture(w, h):
    im = Image.new("RGBA", (w, h))
    im.putdata([tuple(rng.randrange(256) for _ in range(4)) for _ in range(w * h)])
    return im


def dump(name):
    im = Image.open(f"{out}/{name}.png")
    for i in range(getattr(im, "n_frames", 1)):
        im.seek(i)
        with open(f"{out}/{name}.{i}.rgba", "wb") as f:
            f.write(im.convert("RGBA").tobytes())


frames = [picture(5, 3) for _ in range(4)]
frames[0].save(f"{out}/anim.png", save_all=True, append_images=frames[1:], duration=[100, 200, 300], loop=2,
               default_image=True, disposal=0, blend=0)
frames[0].save(f"{out}/single.png", save_all=True, append_images=frames[1:2], duration=[100], loop=0,
               default_image=True, disposal=0, blend=0)
picture(4, 4).save(f"{out}/still.png")
for name in ("anim", "single", "still"):
    dump(name)
