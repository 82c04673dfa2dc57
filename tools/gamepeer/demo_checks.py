"""Checks of the demo world against what a client that follows the map and
creature messages holds: each player is told of a creature only while it is
in its aware area, every message about a creature names one the client holds
(or brings it), and a tile keeps its things in the client's stack order."""
import asyncio
import copy
import json
import struct
import time

from . import demo, server, server_messages


def load():
    with open(demo.DEFAULT, encoding='utf-8') as f:
        return json.load(f)


class Client:
    """A session with what its client holds: the creatures on its map and
    the ones it knows at all. Faults of the messages are collected."""

    def __init__(self, world, name, index):
        self.session = demo.Session(world, server.Context(world.desc, None, None, index))
        self.session.player = world.characters[name]
        self.on_map, self.known, self.faults, self.read = set(), set(), [], []
        self.session.enter()
        self.pump()

    def ids_in_view(self):
        return {int(name[1:]) for *_, names in self.session.model.view()['tiles'] for name in names
                if name.startswith('c')}

    def pump(self):
        """Reads what the session was told since the last pump."""
        s = self.session
        s.model.seen.update(pos for pos in s.world.tiles if s.sees(pos))
        out = []
        for frame in s.outbox:
            for m in frame:
                out.append(m if isinstance(m, bytes) else server_messages.encode(s.ctx, m))
        s.outbox.clear()
        for m in out:
            op = m[0]
            if op in (0x64, 0x65, 0x66, 0x67, 0x68):
                # A description or map move: the client holds what is in view now.
                self.on_map = self.ids_in_view()
                self.known |= self.on_map
            elif op in (0x6C, 0x6D, 0x6B) and m[1:3] == b'\xff\xff':
                cid = struct.unpack_from('<I', m, 3)[0]
                if cid not in self.on_map:
                    self.faults.append('0x%02X of creature %d the client does not hold' % (op, cid))
                if op == 0x6C:
                    self.on_map.discard(cid)
            elif op == 0x6A:
                kind = struct.unpack_from('<H', m, 6)[0]
                cid = struct.unpack_from('<I', m, 8 if kind == 0x62 else 12)[0]
                if kind == 0x62 and cid not in self.known:
                    self.faults.append('creature %d sent as known to a client that never had it' % cid)
                if cid in self.on_map:
                    self.faults.append('creature %d added twice' % cid)
                self.on_map.add(cid)
                self.known.add(cid)
            self.read.append(m)
        if self.on_map != self.ids_in_view():
            self.faults.append('holds %s, sees %s' % (sorted(self.on_map), sorted(self.ids_in_view())))
        return out


def opcodes(messages):
    return [m[0] for m in messages]


def check(failures, what, got, want):
    if got != want:
        failures.append('%s: got %r, want %r' % (what, got, want))


def shared_world(failures):
    world = demo.World(load())
    aria = Client(world, 'Aria', 0)
    bren = Client(world, 'Bren', 1)
    a_id, b_id = aria.session.player['id'], bren.session.player['id']
    arrived = aria.pump()
    check(failures, 'the other player appears', opcodes(arrived), [0x6A])
    check(failures, 'in full, as a player', [m[6:8] + m[12:17] for m in arrived],
          [b'\x61\x00' + struct.pack('<I', b_id) + b'\x00'])
    check(failures, 'both in view of the second', {a_id, b_id} <= bren.ids_in_view(), True)
    check(failures, 'two on different squares', world.creature(a_id)[0] != world.creature(b_id)[0], True)

    bren.session.step('S')
    moved = aria.pump()
    check(failures, 'the step seen by the other', [m[:7] for m in moved], [b'\x6d\xff\xff' + struct.pack('<I', b_id)])
    check(failures, 'the walker gets its step and map move', opcodes(bren.pump()), [0x6D, 0x67])
    world.turn(b_id, 3)
    for c in (aria, bren):
        turned = c.pump()
        check(failures, 'the turn told to %s' % c.session.player['name'], [m[7:9] + m[13:14] for m in turned],
              [b'\x63\x00\x03'])
    world.talk('Bren', 12, 1, 'hello', bren.session.model.centre)
    for c in (aria, bren):
        check(failures, 'the talk heard by %s' % c.session.player['name'], opcodes(c.pump()), [0xAA])
    # A creature steps, both see it: one world.
    rabbit = load()['creatures'][0]['creature']
    world.move(rabbit, (997, 997, 7), 1)
    for c in (aria, bren):
        check(failures, 'the rabbit seen by %s' % c.session.player['name'], opcodes(c.pump()), [0x6D])
    world.leave(bren.session)
    check(failures, 'the other leaves', [m[:7] for m in aria.pump()], [b'\x6c\xff\xff' + struct.pack('<I', b_id)])
    check(failures, 'gone from the world', world.creature(b_id), (None, None))
    for c in (aria, bren):
        failures += c.faults


def by_sight(failures):
    desc = load()
    # The deer walks east out of view and back; the rabbit and the wanderer stay.
    deer = desc['creatures'][1]
    deer['route'] = ['east'] * 6 + ['west'] * 6
    world = demo.World(desc)
    aria = Client(world, 'Aria', 0)
    seen = []
    late = None
    for i in range(12):
        world.move(deer['creature'], *next_on_route(world, deer['creature']))
        seen.append(opcodes(aria.pump()))
        if late:
            late.pump()
        if i == 5:
            # Out of view: a client that comes now holds no deer at all.
            late = Client(world, 'Bren', 1)
            check(failures, 'no deer for the late one', deer['creature'] in late.known, False)
            aria.pump()
    # 1005 + 9 is the last column in view: the fifth step leaves it.
    check(failures, 'out with one removal', seen[:6], [[0x6D]] * 4 + [[0x6C], []])
    check(failures, 'back with one add', seen[6:], [[], [0x6A]] + [[0x6D]] * 4)
    back = [m for m in aria.read if m[0] == 0x6A][-1]
    check(failures, 'known form to the client that had it', back[6:8], b'\x62\x00')
    first = [m for m in late.read if m[0] == 0x6A and struct.unpack_from('<I', m, 12)[0] == deer['creature']]
    check(failures, 'full form to the client that never had it', [m[6:8] for m in first], [b'\x61\x00'])
    check(failures, 'home again', world.creature(deer['creature'])[0], tuple(deer['position']))
    failures += aria.faults + late.faults


def next_on_route(world, cid):
    route, at = world.routes[cid]
    world.routes[cid][1] += 1
    dx, dy, facing = demo.DIRECTIONS[route[at % len(route)]]
    pos = world.creature(cid)[0]
    return (pos[0] + dx, pos[1] + dy, pos[2]), facing


def stack_order(failures):
    desc = load()
    world = demo.World(desc)
    aria = Client(world, 'Aria', 0)
    # A flower east of the rabbit's home (legend "f": grass, flower).
    flower = (997, 997, 7)
    world.tiles[flower] = [{'item': 100}, {'item': 104}]
    rabbit = desc['creatures'][0]['creature']
    world.move(rabbit, flower, 1)
    aria.pump()
    names = [t[3] for t in aria.session.model.view()['tiles'] if tuple(t[:3]) == flower]
    check(failures, 'ground, creature, item', names, [['i100', 'c%d' % rabbit, 'i104']])
    tile = aria.session.model.update_tile(flower, world.tiles[flower])
    check(failures, 'the described tile starts with its ground', tile[6:8], b'\x64\x00')
    failures += aria.faults


async def walk_path(session, steps):
    """The path as the client sends it, walked to its end."""
    await session.answer('sendAutoWalk', {'steps': steps})
    if session.walking:
        await session.walking


def auto_walk(failures):
    desc = load()
    # The least time each walk takes: every step but the last waits for the
    # one before it, as long as the client draws that step for speed 220 and
    # the ground stepped onto (road 100, grass 150): ground * 1000 / 220
    # rounded up to the 50 ms beat, three times that for a diagonal.
    road, grass = 500, 700
    cases = [
        # start, steps, where the player ends, whether a cancel came, least ms
        ((1000, 1000, 7), ['E'] * 5, (1005, 1000, 7), False, 4 * road),
        ((1000, 1000, 7), ['N', 'NE', 'S', 'SE', 'W'], (1001, 1000, 7), False, road + 3 * grass + grass + 3 * road),
        # The house's wall runs along y 1005 from x 984 to 993 (a door at 989).
        ((993, 1003, 7), ['S', 'S', 'E', 'E'], (993, 1004, 7), True, grass),
        ((990, 1003, 7), ['S', 'W', 'S', 'S'], (989, 1006, 7), False, grass + grass + road),
    ]
    for start, steps, end, cancel, least in cases:
        desc['start'] = list(start)
        world = demo.World(copy.deepcopy(desc))
        c = Client(world, 'Aria', 0)
        began = time.monotonic()
        asyncio.run(walk_path(c.session, steps))
        took = (time.monotonic() - began) * 1000
        check(failures, 'auto-walk %s no faster than drawn' % steps, took >= least, True)
        got = c.pump()
        check(failures, 'auto-walk %s ends' % steps, world.creature(c.session.player['id'])[0], end)
        check(failures, 'auto-walk %s centre' % steps, c.session.model.centre, end)
        check(failures, 'auto-walk %s cancel' % steps, 0xB5 in opcodes(got), cancel)
        if not cancel:
            check(failures, 'auto-walk %s steps' % steps, opcodes(got).count(0x6D), len(steps))
        failures += c.faults


async def key_walk_messages(session, plan):
    """Each (seconds after the first, message) sent then; the walk awaited to its end."""
    began = time.monotonic()
    for at, name in plan:
        await asyncio.sleep(max(0.0, began + at - time.monotonic()))
        await session.answer(name, {'steps': ['E'] * 5} if name == 'sendAutoWalk' else {})
    while session.walking and not session.walking.done():
        await session.walking
    return time.monotonic() - began


def key_walk(failures):
    # A key's step is taken once the step under way has ended (500 ms on the
    # road) and dropped when it comes well before that, as the client's key
    # repeat or a client far ahead of its walk sends them.
    east, south = 'sendWalkEast', 'sendWalkSouth'
    cases = [
        # what, messages at their seconds, where the player ends, least and most seconds the walk takes
        ('a burst', [(0, east)] * 10, (1001, 1000, 7), 0, 0.3),
        ('one at each step end', [(0, east), (0.5, east), (1.0, east)], (1003, 1000, 7), 1.0, 1.3),
        ('repeats within each step', [(t / 10, east) for t in range(12)], (1003, 1000, 7), 1.0, 1.5),
        ('one in the last beat', [(0, east), (0.47, east)], (1002, 1000, 7), 0.5, 0.8),
        ('a key in a path', [(0, 'sendAutoWalk'), (0.6, south), (0.7, south)], (1002, 1001, 7), 1.0, 1.3),
    ]
    desc = load()
    for what, plan, end, least, most in cases:
        world = demo.World(copy.deepcopy(desc))
        c = Client(world, 'Aria', 0)
        took = asyncio.run(key_walk_messages(c.session, plan))
        c.pump()
        check(failures, 'key walk, %s: ends' % what, world.creature(c.session.player['id'])[0], end)
        check(failures, 'key walk, %s: %.2f s in %.1f..%.1f' % (what, took, least, most), least <= took <= most, True)
        failures += c.faults


def kinds(failures):
    # The class of each creature as a client before 910 reads it from the id.
    def by_id(cid):
        if 0x10000000 <= cid <= 0x3FFFFFFF:
            return 0
        return 1 if 0x40000000 <= cid <= 0x7FFFFFFF else 2
    desc = load()
    want = {'Rabbit': 1, 'Deer': 1, 'Wanderer': 2}
    for c in desc['creatures']:
        check(failures, '%s class' % c['name'], (c.get('class'), by_id(c['creature'])), (want[c['name']],) * 2)
    for p in desc['characters']:
        check(failures, '%s class by id' % p['name'], by_id(p['id']), 0)
    world = demo.World(desc)
    aria = Client(world, 'Aria', 0)
    # The class byte follows the ids in the full record.
    for c in desc['creatures']:
        record = next(m for m in aria.read if m[0] == 0x64)
        at = record.find(b'\x61\x00' + bytes(4) + struct.pack('<I', c['creature']))
        check(failures, '%s class byte' % c['name'], record[at + 10] if at >= 0 else None, want[c['name']])


def containers(failures):
    # The bag of the inventory opened, an item moved in, used, moved out, the
    # window closed; what names no open window or a taken slot changes nothing.
    world = demo.World(load())
    aria = Client(world, 'Aria', 0)
    s = aria.session
    check(failures, 'the inventory told at entry', [(m[0], m[1]) for m in aria.read if m[0] == 0x78], [(0x78, 3), (0x78, 6)])

    def answer(name, **fields):
        asyncio.run(s.answer(name, fields))
        return aria.pump()

    bag = [0xFFFF, 0x40 | 2, 0]
    check(failures, 'nothing open: no move into it', answer('sendMove', **{'from': [0xFFFF, 6, 0], 'to': bag}), [])
    opened = answer('sendUseItem', position=[0xFFFF, 3, 0], itemId=105, stackPos=0, index=2)
    check(failures, 'the bag opens in window 2', [m[:2] for m in opened], [b'\x6e\x02'])
    check(failures, 'into a taken slot: nothing', answer('sendMove', **{'from': bag, 'to': [0xFFFF, 3, 0]}), [])
    check(failures, 'the flower moved in', [m[:2] for m in answer('sendMove', **{'from': [0xFFFF, 6, 0], 'to': bag})],
          [b'\x79\x06', b'\x70\x02'])
    check(failures, 'the flower used', [m[:3] for m in answer('sendUseItem', position=bag, itemId=104, stackPos=0, index=0)],
          [b'\x71\x02\x00'])
    check(failures, 'a stone does not turn', answer('sendUseItem', position=[0xFFFF, 0x42, 1], itemId=101, stackPos=0, index=0),
          [])
    check(failures, 'moved back out', [m[:3] for m in answer('sendMove', **{'from': bag, 'to': [0xFFFF, 6, 0]})],
          [b'\x72\x02\x00', b'\x78\x06\x69'])
    check(failures, 'the bag closes', answer('sendCloseContainer', containerId=2), [b'\x6f\x02'])
    check(failures, 'closed once', answer('sendCloseContainer', containerId=2), [])
    failures += aria.faults


def run(failures):
    for part in (shared_world, by_sight, stack_order, auto_walk, key_walk, kinds, containers):
        part(failures)
