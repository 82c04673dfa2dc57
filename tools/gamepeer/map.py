"""A world model of the peer's own: tiles with their things in stack order,
the creatures on them, the centre and the aware range. Each operation
changes the model and returns the server message that tells a client so;
`view` gives what a client that read every message must now hold in its
aware area. Things are item records {"item": id} (types from the session's
assets: "ground" items lie below everything) or creature records
{"creature": id, ...}."""
import copy

from . import area, things
from .reader import Writer
from .records import Context
from .records.types import Types


class Model:
    def __init__(self, ctx, centre, tiles=None):
        self.ctx = ctx
        self.floors = area.Floors(ctx.session)
        self.centre = tuple(centre)
        self.tiles = {tuple(p): list(t) for p, t in (tiles or {}).items()}
        self.seen = set()      # positions a client has been told about
        self.sent = set()      # creature ids a client has been sent in full

    # --- the order a client keeps a tile in ---
    def _ground(self, thing):
        if 'item' not in thing:
            return False
        types = getattr(self.ctx, 'types', None) or Types()
        return types.item(thing).has('ground')

    def _priority(self, thing):
        if 'creature' in thing:
            return 4
        return 0 if self._ground(thing) else 5

    def _insert(self, pos, thing, stack=None):
        tile = self.tiles.setdefault(pos, [])
        if stack is not None and stack != 255:
            tile.insert(min(stack, len(tile)), thing)
            return
        p = self._priority(thing)
        # Common items go on top of their equals, creatures below theirs.
        after = p < 4 or (p == 4 and self.ctx.client >= 854)
        for i, other in enumerate(tile):
            q = self._priority(other)
            if (q > p) if after else (q >= p):
                tile.insert(i, thing)
                return
        tile.append(thing)

    def _creature_at(self, cid):
        for pos, tile in self.tiles.items():
            for i, t in enumerate(tile):
                if t.get('creature') == cid:
                    return pos, i
        return None, None

    # --- the records as the client must read them now ---
    def _written(self, thing):
        if 'creature' not in thing:
            return thing
        t = dict(thing)
        if thing['creature'] in self.sent:
            t = {'creature': thing['creature'], 'known': True,
                 **{k: v for k, v in thing.items() if k not in ('creature', 'name', 'remove', 'class')}}
        self.sent.add(thing['creature'])
        return t

    def _stream(self, w, positions):
        positions = list(positions)
        world = {}
        for pos in positions:
            self.seen.add(pos)
            if self.tiles.get(pos):
                world[pos] = [self._written(t) for t in self.tiles[pos]]
        area.encode(self.ctx, w, world, positions)

    def _floor(self, x, y, f, offset):
        left, top, right, bottom = self.floors.aware
        return area.floor_positions(x, y, f, (left + right + 1) & 0xFF, (top + bottom + 1) & 0xFF, offset)

    # --- messages ---
    def describe(self):
        left, top, right, bottom = self.floors.aware
        x, y, z = self.centre
        w = Writer().u8(0x64)
        things.position(w, self.centre)
        self._stream(w, area.map_positions(self.floors, x - left, y - top, z, left + right + 1, top + bottom + 1))
        return w.bytes()

    def describe_floor(self, floor):
        """0x4B: one floor of the aware area, shifted by its height from the centre."""
        x, y, z = self.centre
        left, top = self.floors.aware[0], self.floors.aware[1]
        w = Writer().u8(0x4B)
        things.position(w, self.centre)
        w.u8(floor)
        self._stream(w, self._floor(x - left, y - top, floor, z - floor))
        return w.bytes()

    def move(self, direction):
        opcode = {'north': 0x65, 'east': 0x66, 'south': 0x67, 'west': 0x68}[direction]
        (dx, dy), strip = area.MOVES[opcode]
        P = self.centre
        x, y, width, height = strip(P, *self.floors.aware)
        w = Writer().u8(opcode)
        if 31 in self.ctx.features:
            things.position(w, P)
        self._stream(w, area.map_positions(self.floors, x, y, P[2], width & 0xFF, height & 0xFF))
        self.centre = (P[0] + dx, P[1] + dy, P[2])
        return w.bytes()

    def floor_up(self):
        left, top = self.floors.aware[0], self.floors.aware[1]
        x, y, base = self.centre
        z = base - 1
        w = Writer().u8(0xBE)
        if 31 in self.ctx.features:
            things.position(w, self.centre)
        cx, cy = x - left, y - top
        positions = []
        if z == self.floors.sea_floor:
            for f in range(self.floors.sea_floor - self.floors.range, -1, -1):
                positions += self._floor(cx, cy, f, 8 - f)
        elif z > self.floors.sea_floor:
            positions += self._floor(cx, cy, z - self.floors.range, 3)
        if positions:
            self._stream(w, positions)
        self.centre = (x + 1, y + 1, z)
        return w.bytes()

    def floor_down(self):
        left, top = self.floors.aware[0], self.floors.aware[1]
        x, y, base = self.centre
        z = base + 1
        underground = self.ctx.session.get('underground-floor', 2)
        w = Writer().u8(0xBF)
        if 31 in self.ctx.features:
            things.position(w, self.centre)
        cx, cy = x - left, y - top
        positions = []
        if z == underground:
            for i, f in enumerate(range(z, z + self.floors.range + 1)):
                positions += self._floor(cx, cy, f, -1 - i)
        elif underground < z < self.floors.max_z - 1:
            positions += self._floor(cx, cy, z + self.floors.range, -3)
        if positions:
            self._stream(w, positions)
        self.centre = (x - 1, y - 1, z)
        return w.bytes()

    def update_tile(self, pos, tile_things):
        pos = tuple(pos)
        # A creature stands on one tile: described here, it is gone from the old one.
        for t in tile_things:
            if 'creature' in t:
                old, i = self._creature_at(t['creature'])
                if old is not None and old != pos:
                    del self.tiles[old][i]
        self.tiles[pos] = list(tile_things)
        w = Writer().u8(0x69)
        things.position(w, pos)
        self.seen.add(pos)
        things.tile_things(self.ctx, w, [self._written(t) for t in tile_things])
        w.u16(things.END)
        return w.bytes()

    def add_thing(self, pos, thing, stack=None):
        pos = tuple(pos)
        w = Writer().u8(0x6A)
        things.position(w, pos)
        if 124 in self.ctx.features:
            w.u8(0xFF if stack is None else stack)
        else:
            stack = None
        things.thing(self.ctx, w, self._written(thing))
        self._insert(pos, thing, stack)
        return w.bytes()

    def _reference(self, w, pos, stack):
        thing = self.tiles[tuple(pos)][stack]
        if 'creature' in thing:
            w.u16(0xFFFF).u32(thing['creature'])
        else:
            things.position(w, pos)
            w.u8(stack)

    def transform(self, pos, stack, thing):
        pos = tuple(pos)
        w = Writer().u8(0x6B)
        self._reference(w, pos, stack)
        things.thing(self.ctx, w, self._written(thing))
        self.tiles[pos][stack] = thing
        return w.bytes()

    def remove(self, pos, stack):
        pos = tuple(pos)
        w = Writer().u8(0x6C)
        self._reference(w, pos, stack)
        del self.tiles[pos][stack]
        return w.bytes()

    def move_creature(self, cid, destination):
        destination = tuple(destination)
        pos, i = self._creature_at(cid)
        thing = self.tiles[pos].pop(i)
        self._insert(destination, thing)
        return area.creature_move(self.ctx, cid, destination)

    def aware_range(self, width, height):
        left = width // 2 - 1 if width % 2 == 0 else width // 2
        top = height // 2 - 1 if height % 2 == 0 else height // 2
        self.floors.aware = [left, top, width // 2, height // 2]
        return Writer().u8(0x33).u8(width).u8(height).bytes()

    # --- what a client holds ---
    def view(self):
        """The centre, the aware range and every told position of the aware
        area with its things as "i<item id>" or "c<creature id>"."""
        left, top, right, bottom = self.floors.aware
        x, y, z = self.centre
        tiles = []
        for pos in area.map_positions(self.floors, x - left, y - top, z, left + right + 1, top + bottom + 1):
            if pos in self.seen and 0 <= pos[2] <= self.floors.max_z:
                names = ['c%d' % t['creature'] if 'creature' in t else 'i%d' % t['item']
                         for t in self.tiles.get(pos, [])]
                tiles.append([pos[0], pos[1], pos[2], names])
        return {'centre': list(self.centre), 'aware': list(self.floors.aware), 'tiles': tiles}


def script(desc):
    """{"context", "assets", "centre", "tiles": {"x,y,z": [things]}, "steps":
    [[operation, args...]]}: after each step its message and the view, as
    {"message": hex, "view": {...}}."""
    base = desc.get('context', {})
    ctx = Context(base.get('client', 0), base.get('features', []), base.get('max-things', 10),
                  Types(desc.get('assets')), base)
    model = Model(ctx, desc.get('centre', (1000, 1000, 7)), area.world_of(copy.deepcopy(desc.get('tiles', {}))))
    out = []
    for step in desc.get('steps', []):
        op, args = step[0], step[1:]
        message = getattr(model, op)(*args)
        out.append({'message': message.hex(), 'view': model.view()})
    return out
