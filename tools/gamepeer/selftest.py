"""Checks of the peer's own pieces against outside references: published
XTEA vectors and the framing examples of the wire format."""
import struct
import zlib

from . import area, demo_checks, framing, modecodes, opcodes, talkmodes, xtea
from .reader import Writer

# Published XTEA vectors (32 cycles; key, plain and cipher text with
# big-endian words, as they are usually printed).
XTEA_VECTORS = [
    ('000102030405060708090a0b0c0d0e0f', '4142434445464748', '497df3d072612cb5'),
    ('000102030405060708090a0b0c0d0e0f', '4141414141414141', 'e78f2d13744341d8'),
    ('000102030405060708090a0b0c0d0e0f', '5a5b6e278948d77f', '4141414141414141'),
    ('00000000000000000000000000000000', '4142434445464748', 'a0390589f8b8efa5'),
    ('00000000000000000000000000000000', '4141414141414141', 'ed23375a821a8c2d'),
    ('00000000000000000000000000000000', '70e1225d6e4e7655', '4141414141414141'),
]

# The opcodes the client does not know, as listed with the table.
UNKNOWN = ([0x0C, 0x0D, 0x0E, 0x10, 0x12, 0x13] + list(range(0x20, 0x28)) + list(range(0x2E, 0x32))
           + [0x39, 0x3A, 0x3B] + list(range(0x3E, 0x43)) + list(range(0x44, 0x4B)) + list(range(0x4C, 0x5B))
           + [0x60, 0x74, 0x80, 0x81, 0x99, 0xBC, 0xC2, 0xC5, 0xC9, 0xCB, 0xDB, 0xE3, 0xF7])


def check(failures, what, got, want):
    if got != want:
        failures.append('%s: got %r, want %r' % (what, got, want))


def xtea_checks(failures):
    for key, plain, cipher in XTEA_VECTORS:
        words = list(struct.unpack('>4I', bytes.fromhex(key)))
        got = xtea.encrypt(bytes.fromhex(plain), words, order='>')
        check(failures, 'xtea %s %s' % (key, plain), got.hex(), cipher)
        back = xtea.decrypt(bytes.fromhex(cipher), words, order='>')
        check(failures, 'xtea back %s %s' % (key, cipher), back.hex(), plain)


def frame_checks(failures):
    body = bytes([1, 2, 3])
    check(failures, 'plain length frame', framing.frame(body, framing.Options()), bytes.fromhex('0300010203'))
    want = bytes.fromhex('0700') + struct.pack('<I', zlib.adler32(body)) + body
    check(failures, 'checksum frame', framing.frame(body, framing.Options(checksum=True)), want)
    key = [1, 2, 3, 4]
    sealed = framing.frame(body, framing.Options(checksum=True, key=key))
    check(failures, 'xtea frame size field', struct.unpack_from('<H', sealed)[0], 12)
    check(failures, 'xtea frame run', xtea.decrypt(sealed[6:], key), bytes.fromhex('0300010203000000'))
    opts = framing.Options(block=True, sequence=True)
    first = framing.frame(bytes(range(13)), opts)
    second = framing.frame(bytes(range(13)), opts)
    check(failures, 'block frame', first, bytes.fromhex('0200') + struct.pack('<I', 0) + b'\x02' + bytes(range(13)) + bytes(2))
    check(failures, 'block frame sequence', struct.unpack_from('<I', second, 2)[0], 1)
    # Both framings read back what they write.
    for opts in (framing.Options(checksum=True, key=key), framing.Options(block=True, sequence=True, key=key),
                 framing.Options(sequence=True)):
        reader = framing.Options(opts.block, opts.checksum, opts.sequence, opts.key)
        for size in (0, 1, 7, 8, 100):
            data = bytes(range(size))
            wire = framing.frame(data, opts)
            check(failures, 'round trip %d' % size, framing.unframe(wire[2:], reader)[0], data)


def table_checks(failures):
    check(failures, 'unknown opcodes', opcodes.UNKNOWN, UNKNOWN)
    check(failures, 'rows', len(opcodes.TABLE), 0xFF - 0x0A - len(UNKNOWN))


class _Ctx:
    def __init__(self, session, client=1100, features=()):
        self.session = session
        self.client = client
        self.features = set(features)


def area_checks(failures):
    floors = area.Floors({})
    check(failures, 'floors from 7', floors.visible(7), [(f, 7 - f) for f in range(7, -1, -1)])
    check(failures, 'floors from 14', floors.visible(14), [(12, 2), (13, 1), (14, 0), (15, -1)])
    check(failures, 'floors from 8', [f for f, _ in floors.visible(8)], [6, 7, 8, 9, 10])
    check(failures, 'columns first', list(area.floor_positions(0, 0, 7, 2, 2, 1)),
          [(1, 1, 7), (1, 2, 7), (2, 1, 7), (2, 2, 7)])
    ctx = _Ctx({})
    # 18 x 14 on floor 7: 8 floors of 252 empty tiles in markers of 1 + 255.
    w = Writer()
    area.encode(ctx, w, {}, area.map_positions(floors, 0, 0, 7, 18, 14))
    check(failures, 'empty area', w.bytes().hex(), 'ffff' * 7 + 'dfff')
    # One item, then 300 empty tiles: 255 in its marker, then an empty tile with 44.
    positions = [(i, 0, 7) for i in range(301)]
    w = Writer()
    area.encode(ctx, w, {(0, 0, 7): [{'item': 100}]}, positions)
    check(failures, 'skip runs', w.bytes().hex(), '6400' + 'ffff' + '2cff')


def mode_checks(failures):
    # The committed table and the rules of talkmodes, written apart, agree from 900 on.
    for version in (900, 1035, 1036, 1040, 1041, 1054, 1055, 1600):
        for mode in range(57):
            check(failures, 'mode %d at %d' % (mode, version), modecodes.code_of(version, mode),
                  talkmodes.code_of(version, mode))
    check(failures, 'shared code below 900', (modecodes.code_of(760, 4), modecodes.code_of(760, 5)), (4, 4))
    check(failures, 'no table below 740', modecodes.code_of(739, 1), None)


def run():
    failures = []
    mode_checks(failures)
    xtea_checks(failures)
    frame_checks(failures)
    table_checks(failures)
    area_checks(failures)
    demo_checks.run(failures)
    for failure in failures:
        print('FAIL', failure)
    print('selftest', 'failed' if failures else 'passed')
    return 1 if failures else 0
