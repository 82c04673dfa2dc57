#!/usr/bin/python3
"""Writes particle files ("qvps") and their textures into a folder.

make-particles.py FOLDER      the test files (below) into FOLDER
make-particles.py --sample    sample/particles/: sample.qvps ("campfire", "fountain") and its textures

Test files:
  spark.png         12x7 RGBA dot; its size is what a textured draw must cover
  glow.png          animated PNG, 3 frames of 6x6, 100 ms each
  basic.qvps        particle types "spark", "smoke" and effect "burst"
  redefine.qvps     effect "burst" again (two systems) and particle "smoke" again
  broken.qvps       three particles, the third with an unreadable colour list
  textured.qvps     "dot" with spark.png (addition), "glow" with glow.png
"""
import math
import os
import sys

from PIL import Image, ImageDraw


def dot(size, colour):
    """A round dot fading to transparent at its edge."""
    w, h = size
    im = Image.new("RGBA", size, (0, 0, 0, 0))
    px = im.load()
    for y in range(h):
        for x in range(w):
            d = math.hypot((x + 0.5 - w / 2) / (w / 2), (y + 0.5 - h / 2) / (h / 2))
            a = max(0.0, 1.0 - d)
            px[x, y] = colour[:3] + (int(255 * a),)
    return im


def ring(size, colour, width):
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    ImageDraw.Draw(im).ellipse((0, 0, size - 1, size - 1), outline=colour, width=width)
    return im


def write(folder, name, text):
    with open(os.path.join(folder, name), "w") as out:
        out.write(text.lstrip("\n"))


BASIC = """
Particle
  name: spark
  duration: 2
  colors: white #ff000080
  colors-stops: 0 1
  size: 4 4

Particle
  name: smoke
  duration: 5
  colors: gray

Effect
  name: burst
  description: a short burst of sparks
  System
    Emitter
      burst-rate: 1
      burst-count: 3
      duration: 2
      particle-type: spark
    GravityAffector
"""

REDEFINE = """
Particle
  name: smoke
  duration: 7

Effect
  name: burst
  description: sparks and smoke
  System
    Emitter
      particle-type: spark
  System
    Emitter
      particle-type: smoke
"""

BROKEN = """
Particle
  name: first

Particle
  name: second

Particle
  name: third
  colors: red nocolour
  colors-stops: 0 1
"""

TEXTURED = """
Particle
  name: dot
  texture: spark.png
  composition-mode: addition

Particle
  name: glow
  texture: glow.png
"""

SAMPLE = """
// Effects of the sample work directory, drawn with its own textures.
Particle
  name: ember
  duration: 1.5
  min-velocity: 20
  max-velocity: 60
  velocity-angle: 90
  acceleration: 0
  position-radius: 6
  colors: #ffd040ff #ff602080 #40000000
  colors-stops: 0 0.5 1
  start-size: 12 12
  final-size: 2 2
  texture: /particles/ember.png
  composition-mode: addition

Particle
  name: bubble
  duration: 3
  velocity: 15
  min-velocity-angle: 60
  max-velocity-angle: 120
  acceleration: 0
  position-radius: 20
  colors: #a0e0ffc0 #a0e0ff00
  colors-stops: 0 1
  random-size-multiplier: 0.5 1.2
  size: 16 16
  texture: /particles/bubble.png

Effect
  name: campfire
  description: embers rising from a point
  System
    Emitter
      burst-rate: 20
      burst-count: 2
      particle-type: ember
    GravityAffector
      angle: 90
      gravity: 12

Effect
  name: fountain
  description: bubbles drawn back to the middle
  System
    Emitter
      burst-rate: 4
      burst-count: 3
      particle-type: bubble
    AttractionAffector
      position: 0 -40
      acceleration: 40
      velocity-reduction-percent: 20
"""


def tests(folder):
    os.makedirs(folder, exist_ok=True)
    dot((12, 7), (255, 220, 120)).save(os.path.join(folder, "spark.png"))
    frames = [ring(6, c, 2) for c in ((255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255))]
    frames[0].save(os.path.join(folder, "glow.png"), save_all=True, append_images=frames[1:], duration=100, loop=0,
                   disposal=0, blend=0)
    write(folder, "basic.qvps", BASIC)
    write(folder, "redefine.qvps", REDEFINE)
    write(folder, "broken.qvps", BROKEN)
    write(folder, "textured.qvps", TEXTURED)


def sample():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sample", "particles")
    os.makedirs(folder, exist_ok=True)
    dot((16, 16), (255, 255, 255)).save(os.path.join(folder, "ember.png"))
    ring(16, (255, 255, 255, 255), 2).save(os.path.join(folder, "bubble.png"))
    write(folder, "sample.qvps", SAMPLE)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if sys.argv[1] == "--sample":
        sample()
    else:
        tests(sys.argv[1])
