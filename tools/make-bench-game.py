#!/usr/bin/env python3
"""Writes bench/fixtures/mapdescription.hex: one full map description as our
game peer encodes it (client 1098): the 18 x 14 aware area of floors 7 to 0,
every tile a ground (item 100) and an item (101), and 20 creatures of look
type 1 on the centre's floor. The benchmark reads the committed hex; run this
again only when the message's layout changes."""
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, 'bench', 'fixtures', 'mapdescription.hex')
CENTRE = (1000, 1000, 7)
LEFT, TOP, RIGHT, BOTTOM = 8, 6, 9, 7


def table():
    tiles = {}
    cx, cy, cz = CENTRE
    for z in range(cz, -1, -1):
        offset = cz - z
        for x in range(cx - LEFT + offset, cx + RIGHT + 1 + offset):
            for y in range(cy - TOP + offset, cy + BOTTOM + 1 + offset):
                tiles['%d,%d,%d' % (x, y, z)] = [{'item': 100}, {'item': 101}]
    for i in range(20):
        key = '%d,%d,%d' % (cx - 6 + (i % 10), cy - 4 + (i // 10) * 3, cz)
        tiles[key].append({'creature': 0x40000000 + i, 'name': 'Walker %d' % i, 'health': 100,
                           'direction': i % 4, 'outfit': {'type': 1, 'head': i, 'body': 20 + i},
                           'speed': 220})
    return {'context': {'client': 1098, 'features': [], 'max-things': 10}, 'centre': list(CENTRE),
            'tiles': tiles, 'steps': [['describe']]}


def main():
    env = dict(os.environ, PYTHONPATH=os.path.join(ROOT, 'tools'), PYTHONDONTWRITEBYTECODE='1')
    done = subprocess.run([sys.executable, '-m', 'gamepeer', 'map-script', '--table', json.dumps(table())],
                          env=env, capture_output=True, text=True, check=True)
    message = json.loads(done.stdout.splitlines()[0])['message']
    with open(OUT, 'w', encoding='ascii') as f:
        for i in range(0, len(message), 128):
            f.write(message[i:i + 128] + '\n')
    print('%s: %d bytes' % (OUT, len(message) // 2))


if __name__ == '__main__':
    main()
