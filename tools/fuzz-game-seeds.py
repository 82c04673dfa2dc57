#!/usr/bin/env python3
"""Seeds of the game layer's fuzz targets other than dispatch, written into
DIR/<target>/ beside the dispatch seeds that `python3 -m gamepeer corpus`
wrote into DIR/dispatch (the replays and set-up inputs are made of them):

    replay     the 22-byte header of a group of dispatch seeds of one version
               and feature row, then a packet record of their messages
    setup      a set-up file, a zero byte, then a map-description seed
    minimap    minimap files of a few seen blocks
    satellite  a chunk name's length, the name, then a chunk file (32 bytes,
               then LZMA-alone) holding a 24- or 32-bit bitmap
"""
import lzma
import os
import struct
import sys
import zlib
from collections import defaultdict

HEADER = 22


def replays(dispatch, out):
    groups = defaultdict(list)
    for name in sorted(os.listdir(dispatch)):
        with open(os.path.join(dispatch, name), 'rb') as f:
            data = f.read()
        groups[data[:HEADER]].append(data[HEADER:])
    for n, (header, messages) in enumerate(sorted(groups.items())):
        # A record plays its messages 100 ms apart; the login's come first.
        lines = ''.join('< %d %s\n' % (100 * (i + 1), m.hex()) for i, m in enumerate(messages[:60]))
        with open(os.path.join(out, 'replay-%03d' % n), 'wb') as f:
            f.write(header + lines.encode('ascii'))


SETUPS = (
    b'game\n  sprite-size: 32\n  map\n    viewport: 8 6\n    max-z: 15\n  creature\n    diagonal-walk-speed: 3\n'
    b'  player\n    diagonal-walk-speed: 1.5\n  render\n    animated-text-duration: 1000\n',
    b'game\n  tile\n    max-things: 4\n  creature\n    force-new-walking-formula: true\n    diagonal-walk-speed: 200\n',
)


def setups(dispatch, out):
    maps = sorted(n for n in os.listdir(dispatch) if n.startswith('map_description'))[:12]
    for n, name in enumerate(maps):
        with open(os.path.join(dispatch, name), 'rb') as f:
            seed = f.read()
        with open(os.path.join(out, 'setup-%02d' % n), 'wb') as f:
            f.write(SETUPS[n % len(SETUPS)] + b'\0' + seed)


def qvmm(blocks):
    description = b'QVMM 1.0'
    start = 4 + 2 + 2 + 4 + 2 + len(description)
    body = struct.pack('<IHHI', 0x4D4D5651, start, 1, 0) + struct.pack('<H', len(description)) + description
    for (x, y, z), tiles in blocks:
        packed = zlib.compress(tiles, 3)
        body += struct.pack('<HHBH', x, y, z, len(packed)) + packed
    return body + struct.pack('<HHB', 65535, 65535, 255)


def minimaps(out):
    # flags, colour, speed / 10 for each of the 64 x 64 squares.
    seen = bytes(b for i in range(4096) for b in (1 | (i % 3 << 1), i % 216, 10 + i % 20))
    blank = bytes(3 * 4096)
    files = [
        [((0, 0, 7), seen)],
        [((64, 128, 7), seen), ((64, 128, 8), blank), ((1024, 2048, 0), seen)],
    ]
    for n, blocks in enumerate(files):
        with open(os.path.join(out, 'minimap-%d' % n), 'wb') as f:
            f.write(qvmm(blocks))


def bitmap(width, height, bits):
    row = (width * bits // 8 + 3) & ~3
    pixels = b''.join(bytes((x * 40 + y) % 256 for x in range(width * bits // 8)).ljust(row, b'\0')
                      for y in range(height))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels


def satellites(out):
    chunks = [
        ('satellite-16-1024-2048-7-0.bmp.lzma', bitmap(8, 4, 24)),
        ('minimap-64-0-512-15-a.bmp.lzma', bitmap(5, 3, 32)),
    ]
    for n, (name, bmp) in enumerate(chunks):
        packed = lzma.compress(bmp, format=lzma.FORMAT_ALONE)
        with open(os.path.join(out, 'satellite-%d' % n), 'wb') as f:
            f.write(bytes([len(name)]) + name.encode('ascii') + bytes(32) + packed)


def main():
    root = sys.argv[1]
    dispatch = os.path.join(root, 'dispatch')
    for target in ('replay', 'setup', 'minimap', 'satellite'):
        os.makedirs(os.path.join(root, target), exist_ok=True)
    replays(dispatch, os.path.join(root, 'replay'))
    setups(dispatch, os.path.join(root, 'setup'))
    minimaps(os.path.join(root, 'minimap'))
    satellites(os.path.join(root, 'satellite'))


if __name__ == '__main__':
    main()
