"""The tile streams of the map descriptions: the order in which floors and
tiles follow each other, and the run lengths of empty tiles carried in each
tile's end marker. A world is a dict {(x, y, z): [things]}."""
from . import things
from .reader import Writer


class Floors:
    def __init__(self, session):
        self.max_z = session.get('max-z', 15)
        self.sea_floor = session.get('sea-floor', 7)
        self.range = session.get('aware-underground-floor-range', 2)
        self.aware = session.get('aware', [8, 6, 9, 7])  # left, top, right, bottom

    def visible(self, z):
        """(floor, offset) pairs of a description made from floor z."""
        if z <= self.sea_floor:
            floors = range(self.sea_floor, -1, -1)
        else:
            floors = range(z - self.range, min(self.max_z, z + self.range) + 1)
        return [(f, z - f) for f in floors]


def floor_positions(x, y, z, width, height, offset):
    for nx in range(width):
        for ny in range(height):
            yield (x + nx + offset, y + ny + offset, z)


def map_positions(floors, x, y, z, width, height):
    for f, offset in floors.visible(z):
        yield from floor_positions(x, y, f, width, height, offset)


def encode(ctx, w, world, positions):
    """Every position in order: a tile with things is written, empty ones are
    counted into the previous end marker (at most 255 a marker)."""
    skip = None  # None: no tile written yet
    for pos in positions:
        entries = world.get(tuple(pos), [])
        if not entries and skip is not None and skip < 0xFF:
            skip += 1
            continue
        if skip is not None:
            w.u16(things.END | skip)
        things.tile_things(ctx, w, entries)
        skip = 0
    if skip is not None:
        w.u16(things.END | skip)


def world_of(desc):
    """{"x,y,z": [things]} to the dict of tuples."""
    return {tuple(int(v) for v in key.split(',')): value for key, value in desc.items()}


def map_description(ctx, center, world):
    floors = Floors(ctx.session)
    left, top, right, bottom = floors.aware
    w = Writer().u8(0x64)
    things.position(w, center)
    x, y, z = center
    encode(ctx, w, world, map_positions(floors, x - left, y - top, z, left + right + 1, top + bottom + 1))
    return w.bytes()


MOVES = {
    # opcode: new centre (dx, dy), strip (x, y, width, height) from P and the range
    0x65: ((0, -1), lambda P, l, t, r, b: (P[0] - l, P[1] - 1 - t, l + r + 1, 1)),
    0x66: ((1, 0), lambda P, l, t, r, b: (P[0] + r + 1, P[1] - t, 1, t + b + 1)),
    0x67: ((0, 1), lambda P, l, t, r, b: (P[0] - l, P[1] + 1 + b, l + r + 1, 1)),
    0x68: ((-1, 0), lambda P, l, t, r, b: (P[0] - 1 - l, P[1] - t, 1, t + b + 1)),
}


def map_move(ctx, opcode, P, world):
    """A step of the centre from P: the strip that comes into view. Returns
    the message and the new centre."""
    floors = Floors(ctx.session)
    (dx, dy), strip = MOVES[opcode]
    x, y, width, height = strip(P, *floors.aware)
    w = Writer().u8(opcode)
    if 31 in ctx.features:
        things.position(w, P)
    encode(ctx, w, world, map_positions(floors, x, y, P[2], width & 0xFF, height & 0xFF))
    return w.bytes(), (P[0] + dx, P[1] + dy, P[2])


def creature_move(ctx, creature_id, destination):
    """0x6D, the creature named by its id."""
    w = Writer().u8(0x6D).u16(0xFFFF).u32(creature_id)
    things.position(w, destination)
    return w.bytes()


def thing_move(ctx, position, stack_pos, destination):
    """0x6D, the creature named by the place it stands on."""
    w = Writer().u8(0x6D)
    things.position(w, position)
    w.u8(stack_pos)
    things.position(w, destination)
    return w.bytes()
