"""The sample's demo world on 127.0.0.1: a plain-HTTP login service and a
game server, both from one description (sessions/demo.json).

The login service answers a POST whose JSON carries the demo account's
"email" and "password" and a valid "dornavelAuth" code with the session and
the play data: the world "Sample" at the game port and the characters. Every
game connection logs in (RSA block, XTEA from then on, the challenge and the
authentication trailer checked), enters the one world all connections
share and gets the map, the players and creatures in view, a greeting and a
text message. Each client is told of a creature only while it is in its
aware area: it appears when it comes into view (in full the first time, as
known after), leaves with a removal and is not heard of while away. Steps,
paths (one step at a time, cancelled at the first blocked square), turns and
speech are shown to every player who sees them; walls, water and bushes
block. A player's steps, of a key or of a path, come one by one as the
client draws them: each once the last one's step duration (from the speed
and the ground speed of the square stepped onto) has passed. A key's step
that comes before the one under way has ended is dropped. Each player
carries the description's "inventory": a slot's item with a "container" opens
as a container window when used (in the window the client names); an item
moved between the inventory and an open container, or inside one, is taken
out of its place and put in the other (into a container at its first slot);
an item of "transforms" used in a container turns into the item it names;
a window the client closes is closed. The creatures
walk on their own once the hold time has passed: near their home, or along
their "route" of directions over and over. A description with "hostile"
floods each player once it has entered (see flood.hostile).

Printed lines: LOGIN-PORT n; PORT n; LOGIN {json} (the password masked);
RECV <message> {json}; ERROR text; FLOODED n; CLOSED n."""
import asyncio
import collections
import hmac
import json
import os
import random
import secrets
import signal
import time

from . import area, flood, framing, login, rsa, server, things
from . import map as world_map
from .reader import Writer
from .records.types import ItemType
from .server import emit

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT = os.path.join(HERE, 'sessions', 'demo.json')
DIRECTIONS = {'north': (0, -1, 0), 'east': (1, 0, 1), 'south': (0, 1, 2), 'west': (-1, 0, 3)}
# A step of a path or a single step as the straight steps the map moves by.
STEP_PARTS = {'N': ['north'], 'E': ['east'], 'S': ['south'], 'W': ['west'], 'NE': ['north', 'east'],
              'SE': ['south', 'east'], 'SW': ['south', 'west'], 'NW': ['north', 'west']}
FACING = {'N': 0, 'E': 1, 'S': 2, 'W': 3, 'NE': 1, 'SE': 1, 'SW': 3, 'NW': 3}
WALKS = {'sendWalkNorth': 'N', 'sendWalkEast': 'E', 'sendWalkSouth': 'S', 'sendWalkWest': 'W',
         'sendWalkNorthEast': 'NE', 'sendWalkSouthEast': 'SE', 'sendWalkSouthWest': 'SW', 'sendWalkNorthWest': 'NW'}
TURNS = {'sendTurnNorth': 0, 'sendTurnEast': 1, 'sendTurnSouth': 2, 'sendTurnWest': 3}
SERVER_BEAT = 50       # ms, as the login answer tells the client
DIAGONAL_FACTOR = 3.0  # the client's default for a player's diagonal step
PLAYER_SPEED = 220


def step_duration(speed, ground_speed, diagonal):
    """Milliseconds a step onto ground of ground_speed takes a creature of
    speed, as the client draws it: rounded up to the server beat, a diagonal
    step the factor longer."""
    if speed < 1:
        return 0
    duration = (ground_speed or 150) * 1000 // speed
    duration = (duration + SERVER_BEAT - 1) // SERVER_BEAT * SERVER_BEAT
    return int(duration * DIAGONAL_FACTOR) if diagonal else duration


class Grounds:
    """Item types as far as the world needs them: the first item of each
    legend entry is the square's ground, the rest lie on it."""

    def __init__(self, ids):
        self.ids = set(ids)

    def item(self, thing):
        return ItemType(['ground'] if thing.get('item') in self.ids else [])


class World:
    """The one world every connection plays in: the map with every creature
    on it, the players in game, and what each of them is told."""

    def __init__(self, desc):
        self.desc = desc
        m = desc['map']
        ox, oy, oz = m['origin']
        legend = m['legend']
        self.blocking = set(m.get('blocking', []))
        self.ground_speeds = {int(k): v for k, v in m.get('groundSpeeds', {}).items()}
        self.types = Grounds(things[0] for things in legend.values() if things)
        self.tiles = {}
        for dy, row in enumerate(m['rows']):
            for dx, cell in enumerate(row):
                self.tiles[(ox + dx, oy + dy, oz)] = [{'item': i} for i in legend[cell]]
        self.characters = {c['name']: c for c in desc['characters']}
        self.players = []        # sessions in game, in the order they came
        self.started = asyncio.Event()
        self.homes, self.routes = {}, {}
        ctx = server.Context(desc, None, None, -1)
        ctx.types = self.types
        # Only for the stack order: every change of a tile goes through it.
        self.order = world_map.Model(ctx, tuple(desc['start']))
        self.order.tiles = self.tiles
        for c in desc['creatures']:
            record = {k: v for k, v in c.items() if k not in ('position', 'route')}
            record.setdefault('health', 100)
            pos = tuple(c['position'])
            self.order._insert(pos, record)
            self.homes[c['creature']] = pos
            if c.get('route'):
                self.routes[c['creature']] = [c['route'], 0]

    # --- the squares ---
    def walkable(self, pos):
        things = self.tiles.get(pos)
        if not things:
            return False
        return not any(t.get('item') in self.blocking or 'creature' in t for t in things)

    def ground_speed(self, pos):
        things = self.tiles.get(pos)
        return self.ground_speeds.get(things[0].get('item'), 0) if things else 0

    def creature(self, cid):
        pos, i = self.order._creature_at(cid)
        return (pos, self.tiles[pos][i]) if pos is not None else (None, None)

    def free_near(self, pos):
        """The square a player enters on: the start unless a creature stands
        there, else the nearest free one."""
        if not any('creature' in t for t in self.tiles.get(pos, [{'creature': 0}])):
            return pos
        x, y, z = pos
        for r in range(1, 8):
            for dy in range(-r, r + 1):
                for dx in range(-r, r + 1):
                    at = (x + dx, y + dy, z)
                    if max(abs(dx), abs(dy)) == r and self.walkable(at):
                        return at
        return pos

    # --- what each player is told ---
    def watchers(self, pos):
        return [s for s in self.players if s.sees(pos)]

    def join(self, session, record):
        pos = self.free_near(tuple(self.desc['start']))
        self.order._insert(pos, record)
        for other in self.watchers(pos):
            other.tell(other.appear(pos, record))
        self.players.append(session)
        self.started.set()
        return pos

    def leave(self, session):
        if session not in self.players:
            return
        self.players.remove(session)
        cid = session.player['id']
        pos, i = self.order._creature_at(cid)
        if pos is None:
            return
        del self.tiles[pos][i]
        for other in self.watchers(pos):
            other.tell(disappear(cid))

    def move(self, cid, to, facing):
        """A step of a creature, told to each player by what it sees of the
        two squares; the mover's own player also gets the map moves."""
        pos, i = self.order._creature_at(cid)
        record = self.tiles[pos].pop(i)
        record['direction'] = facing
        self.order._insert(to, record)
        for s in self.players:
            if s.player['id'] == cid:
                continue
            was, now = s.sees(pos), s.sees(to)
            if was and now:
                s.tell(area.creature_move(s.ctx, cid, to))
            elif was:
                s.tell(disappear(cid))
            elif now:
                s.tell(s.appear(to, record))

    def turn(self, cid, facing):
        pos, record = self.creature(cid)
        record['direction'] = facing
        for s in self.watchers(pos):
            w = Writer().u8(0x6B).u16(0xFFFF).u32(cid)
            things.creature(s.ctx, w, {'creature': cid, 'kind': 'turn', 'direction': facing})
            s.tell(w.bytes())

    def talk(self, name, level, mode, text, pos):
        for s in self.watchers(pos):
            s.tell({'message': 'talk', 'name': name, 'mode': mode, 'text': text, 'level': level,
                    'position': list(pos)})

    # --- the creatures ---
    def roam_step(self, rng):
        """One creature's step: the next of its route, or a random one near
        its home. Returns whether it moved."""
        cid = rng.choice(sorted(self.homes))
        pos, _ = self.creature(cid)
        if cid in self.routes:
            route = self.routes[cid]
            direction = route[0][route[1] % len(route[0])]
        else:
            direction = rng.choice(sorted(DIRECTIONS))
        dx, dy, facing = DIRECTIONS[direction]
        to = (pos[0] + dx, pos[1] + dy, pos[2])
        home, roam = self.homes[cid], int(self.desc.get('roam', 3))
        if cid not in self.routes and (abs(to[0] - home[0]) > roam or abs(to[1] - home[1]) > roam):
            return False
        if not self.walkable(to):
            return False
        if cid in self.routes:
            self.routes[cid][1] += 1
        self.move(cid, to, facing)
        return True

    async def roam(self):
        await self.started.wait()
        await asyncio.sleep(float(self.desc.get('hold', 8)))
        rng = random.Random(0)
        while True:
            await asyncio.sleep(float(self.desc.get('creatureStep', 2.5)))
            self.roam_step(rng)


def item_record(entry):
    """A carried item of the description as the session keeps it: a
    container's items as item records of their own."""
    record = {'item': entry['item']}
    if 'container' in entry:
        bag = entry['container']
        record['container'] = {'name': bag['name'], 'capacity': bag['capacity'],
                               'items': [{'item': i} for i in bag['items']]}
    return record


def disappear(cid):
    return Writer().u8(0x6C).u16(0xFFFF).u32(cid).bytes()


def check_http_login(desc, auth, body):
    """The reply's status and JSON to a login request's body."""
    try:
        request = json.loads(body)
        email, password, code = request['email'], request['password'], request['dornavelAuth']
        if not all(isinstance(v, str) for v in (email, password, code)):
            raise TypeError
    except (ValueError, KeyError, TypeError):
        return 400, {'errorCode': 2, 'errorMessage': 'Malformed login request.'}
    want = auth.code(0, 0, b'', (email + '\n' + password).encode('utf-8')).hex()
    if not hmac.compare_digest(code, want):
        return 200, {'errorCode': 4, 'errorMessage': 'The login could not be authenticated.'}
    account = desc['account']
    if not (hmac.compare_digest(email, account['email']) and hmac.compare_digest(password, account['password'])):
        return 200, {'errorCode': 3, 'errorMessage': 'Account name or password is not correct.'}
    return 200, None


def play_data(desc, port):
    world = {'id': 0, 'name': desc['world'], 'externaladdress': '127.0.0.1', 'externalport': port,
             'location': 'Loopback', 'pvptype': 0, 'previewstate': 0}
    characters = [{'worldid': 0, 'name': c['name'], 'level': c['level'], 'vocation': c['vocationName'],
                   'outfitid': c['outfit']['type']} for c in desc['characters']]
    return {'session': secrets.token_hex(16), 'playdata': {'worlds': [world], 'characters': characters}}


async def serve_http_login(desc, auth, game_port):
    async def handle(reader, writer):
        try:
            head = await asyncio.wait_for(reader.readuntil(b'\r\n\r\n'), 10)
            lines = head.decode('latin-1').split('\r\n')
            method = lines[0].split(' ')[0]
            length = 0
            for line in lines[1:]:
                name, _, value = line.partition(':')
                if name.strip().lower() == 'content-length':
                    length = int(value.strip())
            if method != 'POST' or not 0 <= length <= 65536:
                status, reply = 405, {'errorCode': 1, 'errorMessage': 'Only a login POST is served here.'}
            else:
                body = await asyncio.wait_for(reader.readexactly(length), 10)
                status, reply = check_http_login(desc, auth, body)
                if status == 200 and reply is None:
                    reply = play_data(desc, game_port)
            data = json.dumps(reply).encode()
            reason = {200: 'OK', 400: 'Bad Request', 405: 'Method Not Allowed'}[status]
            writer.write(b'HTTP/1.1 %d %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n'
                         b'Connection: close\r\n\r\n' % (status, reason.encode(), len(data)) + data)
            await writer.drain()
        except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, asyncio.TimeoutError, ValueError,
                ConnectionError):
            pass
        writer.close()

    return await asyncio.start_server(handle, '127.0.0.1', 0)


class Session:
    """One game connection: a player in the world and what its client holds."""

    def __init__(self, world, ctx, reader=None, writer=None):
        self.world, self.ctx, self.reader, self.writer = world, ctx, reader, writer
        ctx.types = world.types
        self.desc = world.desc
        self.player = None
        self.model = None
        self.outbox = []
        self.wake = asyncio.Event()
        self.walking = None
        self.steps = collections.deque()  # the walk's steps still to go
        self.auto = False                 # they are an auto-walk's path
        self.ready = 0.0                  # when the last step ends (time.monotonic)
        self.hostile = None               # the flood of a world turned hostile
        self.output_ended = False
        self.inventory = {}               # slot: item record, a container's with its "items"
        self.containers = {}              # window id: the container record opened in it
        self.pinged = None                # set by the client's answer to a sync's ping

    # --- what the client is told ---
    def tell(self, *messages):
        self.outbox.append(list(messages))
        self.wake.set()

    def end_output(self):
        """Nothing more is sent: the client reads what came, then the end."""
        self.output_ended = True
        self.writer.write_eof()

    async def send(self, *messages):
        if self.output_ended:
            return
        await server.send_frame(self.ctx, self.writer, [m.hex() if isinstance(m, bytes) else m for m in messages],
                                {'prefix': False} if self.ctx.first_sent else {})

    async def flush(self):
        while True:
            await self.wake.wait()
            self.wake.clear()
            while self.outbox:
                await self.send(*self.outbox.pop(0))

    def sees(self, pos):
        """Whether pos lies in the client's aware area, its floor seen from the centre's."""
        if self.model is None:
            return False
        x, y, z = self.model.centre
        left, top, right, bottom = self.model.floors.aware
        for floor, offset in self.model.floors.visible(z):
            if floor == pos[2]:
                px, py = pos[0] - offset, pos[1] - offset
                return x - left <= px <= x + right and y - top <= py <= y + bottom
        return False

    def appear(self, pos, record):
        """0x6A: the creature on its square, known or in full as the client holds it."""
        w = Writer().u8(0x6A)
        things.position(w, pos)
        if 124 in self.ctx.features:
            w.u8(0xFF)
        things.thing(self.ctx, w, self.model._written(record))
        return w.bytes()

    # --- the connection ---
    async def login(self):
        challenge = [secrets.randbelow(1 << 32), secrets.randbelow(256)]
        await self.send({'message': 'challenge', 'timestamp': challenge[0], 'random': challenge[1]})
        body, info = await server.read_frame(self.ctx, self.reader)
        fields = login.decode(body, self.ctx.client, self.ctx.features, self.ctx.rsa_key, self.ctx.auth, challenge)
        shown = dict(fields, connection=self.ctx.index, **info)
        if 'password' in shown:
            shown['password'] = '***'
        emit('LOGIN', json.dumps(shown, sort_keys=True))
        self.ctx.after_login(fields.get('xteaKey'))
        account = self.desc['account']
        problem = None
        if fields.get('trailer') != 'ok' or fields.get('rsa') != 'ok' or fields.get('challenge') == 'bad':
            problem = 'The login could not be authenticated.'
        elif not (hmac.compare_digest(fields.get('account', ''), account['email'])
                  and hmac.compare_digest(fields.get('password', ''), account['password'])):
            problem = 'Account name or password is not correct.'
        elif fields.get('characterName') not in self.world.characters:
            problem = 'There is no character of that name on this world.'
        elif any(s.player['name'] == fields['characterName'] for s in self.world.players):
            problem = 'That character is already in the world.'
        if problem:
            await self.send({'message': 'login_error', 'text': problem})
            return False
        self.player = self.world.characters[fields['characterName']]
        return True

    def enter(self):
        """The player into the world; the messages of the entered game."""
        p = self.player
        record = {'creature': p['id'], 'name': p['name'], 'health': 100, 'direction': 2, 'outfit': p['outfit'],
                  'speed': PLAYER_SPEED, 'class': 0}
        self.model = world_map.Model(self.ctx, tuple(self.desc['start']))
        self.model.tiles = self.world.tiles
        self.model.centre = self.world.join(self, record)
        greeting, text = self.desc['greeting'], self.desc['text']
        intensity, colour = self.desc.get('light', [255, 215])
        self.tell({'message': 'enter_game'}, self.model.describe(),
                  {'message': 'world_light', 'intensity': intensity, 'colour': colour},
                  {'message': 'player_info', 'premium': True, 'vocation': p['vocation']},
                  {'message': 'player_stats', 'health': 185, 'maxHealth': 185, 'freeCapacity': 40000,
                   'experience': 4200, 'level': p['level'], 'levelPercent': 33, 'mana': 90, 'maxMana': 90})
        self.tell(dict(greeting, message='talk'), dict(text, message='text_message'))
        self.inventory = {entry['slot']: item_record(entry) for entry in self.desc.get('inventory', [])}
        if self.inventory:
            self.tell(*[{'message': 'add_inventory_item', 'slot': slot, 'item': {'item': item['item']}}
                        for slot, item in sorted(self.inventory.items())])
        if 'hostile' in self.desc and not self.hostile:
            self.hostile = asyncio.ensure_future(self.turn_hostile(self.desc['hostile']))

    async def turn_hostile(self, step):
        """The flood comes after what entering the game told the client."""
        while self.outbox:
            await asyncio.sleep(0.01)
        try:
            await flood.hostile(step, self.send, self.end_output, self.sync)
        except asyncio.CancelledError:
            raise
        except Exception as error:  # a flood that cannot be sent says why
            emit('ERROR', 'the hostile flood stopped: %r' % error)
            raise

    async def sync(self):
        """Once the client has read all that was sent before: it answers a
        ping in its turn."""
        self.pinged = asyncio.Event()
        await self.send({'message': 'ping'})
        try:
            await asyncio.wait_for(self.pinged.wait(), 120)
        except asyncio.TimeoutError:
            emit('ERROR', 'no answer to the ping of a sync')

    def step(self, direction):
        """One step of the player (diagonals too); False when the square is blocked."""
        dx, dy = 0, 0
        parts = STEP_PARTS[direction]
        for part in parts:
            dx, dy = dx + DIRECTIONS[part][0], dy + DIRECTIONS[part][1]
        x, y, z = self.model.centre
        to = (x + dx, y + dy, z)
        facing = FACING[direction]
        if not self.world.walkable(to):
            self.tell({'message': 'cancel_walk', 'direction': facing})
            return False
        duration = step_duration(PLAYER_SPEED, self.world.ground_speed(to), len(parts) > 1)
        self.ready = time.monotonic() + duration / 1000
        self.world.move(self.player['id'], to, facing)
        messages = [area.creature_move(self.ctx, self.player['id'], to)]
        messages += [self.model.move(part) for part in parts]
        self.tell(*messages)
        return True

    def walk(self, codes, auto):
        """A path in place of whatever walk is under way; a key's step once
        the step under way has ended, or none when it comes too early."""
        if auto or (self.auto and self.steps):
            self.steps.clear()
        elif self.steps or time.monotonic() < self.ready - SERVER_BEAT / 1000:
            # Not held back for later: a backlog would walk on long after the
            # key's release. A predicting client drops its step on its time-out.
            return
        self.auto = auto
        self.steps.extend(codes)
        if not self.walking or self.walking.done():
            self.walking = asyncio.ensure_future(self.walk_on())

    async def walk_on(self):
        """Each step once the last has ended, so that the client's walk,
        timed by the same step duration, is never cut short."""
        while self.steps:
            wait = self.ready - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
                continue  # the steps may have changed meanwhile
            code = self.steps.popleft()
            if code not in STEP_PARTS or not self.step(code):
                if code not in STEP_PARTS:
                    self.tell({'message': 'cancel_walk', 'direction': FACING.get(code, 2)})
                self.steps.clear()

    # --- the inventory and the containers ---
    def use_item(self, fields):
        """A container of the inventory opens in the window the client names;
        an item of a container that transforms turns into its new item."""
        x, y, z = fields['position']
        if x != 0xFFFF:
            return
        if y & 0x40:
            window, items = self.place_items(y)
            turned = self.desc.get('transforms', {}).get(str(items[z]['item'])) if z < len(items) else None
            if turned is not None:
                items[z] = {'item': turned}
                self.tell({'message': 'container_update_item', 'container': window, 'slot': z,
                           'item': items[z]})
            return
        item = self.inventory.get(y)
        window = fields.get('index', 0)
        if not item or 'container' not in item or window >= 0x40:
            return
        bag = item['container']
        self.containers[window] = (item, bag)
        self.tell({'message': 'open_container', 'container': window, 'item': {'item': item['item']},
                   'name': bag['name'], 'capacity': bag['capacity'], 'items': bag['items']})

    def place_items(self, y):
        """The window of an address's y and the items of what is open there ([] when nothing is)."""
        window = y & 0x3F
        opened = self.containers.get(window)
        return window, opened[1]['items'] if opened else []

    def move_item(self, fields):
        """An item from an inventory slot or a container slot to another
        place: out of the first, into the second."""
        (fx, fy, fz), (tx, ty, _) = fields['from'], fields['to']
        if fx != 0xFFFF or tx != 0xFFFF:
            return
        into_container = bool(ty & 0x40)
        if into_container and (ty & 0x3F) not in self.containers:
            return
        if not into_container and (not 1 <= ty <= 10 or ty in self.inventory):
            return
        if fy & 0x40:
            window, items = self.place_items(fy)
            if fz >= len(items):
                return
            item = items.pop(fz)
            self.tell({'message': 'container_remove_item', 'container': window, 'slot': fz})
        else:
            item = self.inventory.pop(fy, None)
            if item is None or 'container' in item:
                if item is not None:
                    self.inventory[fy] = item
                return
            self.tell({'message': 'remove_inventory_item', 'slot': fy})
        if into_container:
            window, items = self.place_items(ty)
            items.insert(0, item)
            self.tell({'message': 'container_add_item', 'container': window, 'slot': 0, 'item': item})
        else:
            self.inventory[ty] = item
            self.tell({'message': 'add_inventory_item', 'slot': ty, 'item': item})

    def close_container(self, window):
        if self.containers.pop(window, None) is not None:
            self.tell({'message': 'close_container', 'container': window})

    def stop_walking(self):
        self.steps.clear()

    async def answer(self, name, fields):
        if name in WALKS:
            self.walk([WALKS[name]], False)
        elif name == 'sendAutoWalk':
            self.walk(fields.get('steps', []), True)
        elif name == 'sendStop':
            self.stop_walking()
        elif name in TURNS:
            self.world.turn(self.player['id'], TURNS[name])
        elif name == 'sendEnterGame':
            if self.player not in [s.player for s in self.world.players]:
                self.enter()
        elif name == 'sendTalk':
            self.world.talk(self.player['name'], self.player['level'], fields.get('mode', 1),
                            fields.get('message', ''), self.model.centre)
        elif name == 'sendUseItem':
            self.use_item(fields)
        elif name == 'sendMove':
            self.move_item(fields)
        elif name == 'sendCloseContainer':
            self.close_container(fields.get('containerId', 0))
        elif name == 'sendPing':
            self.tell({'message': 'ping_back'})
        elif name == 'sendPingBack':
            if self.pinged:
                self.pinged.set()
        elif name == 'sendLogout':
            raise ConnectionResetError

    async def play(self):
        if not await self.login():
            return
        p = self.player
        await self.send({'message': 'login_answer', 'playerId': p['id'], 'serverBeat': 50},
                        {'message': 'pending_game'})
        flusher = asyncio.ensure_future(self.flush())
        try:
            await server.expect(self.ctx, 1 << 30, self.reader, self.answer)
        finally:
            self.stop_walking()
            if self.walking:
                self.walking.cancel()
            self.world.leave(self)
            flusher.cancel()
            if self.hostile:
                self.hostile.cancel()


async def run(desc, rsa_key, auth):
    world = World(desc)
    accepted = 0

    async def handle(reader, writer):
        nonlocal accepted
        index = accepted
        accepted += 1
        ctx = server.Context(desc, rsa_key, auth, index)
        try:
            await Session(world, ctx, reader, writer).play()
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        except (framing.FrameError, login.LoginError, ValueError, KeyError) as error:
            emit('ERROR', 'connection %d: %s' % (index, error))
        writer.close()
        emit('CLOSED', index)

    roaming = asyncio.ensure_future(world.roam())
    game = await asyncio.start_server(handle, '127.0.0.1', 0)
    port = game.sockets[0].getsockname()[1]
    http = await serve_http_login(desc, auth, port)
    emit('LOGIN-PORT', http.sockets[0].getsockname()[1])
    emit('PORT', port)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    roaming.cancel()
    game.close()
    http.close()


def main(path=None, key=None, auth=None):
    path = path or DEFAULT
    with open(path, encoding='utf-8') as f:
        desc = json.load(f)
    key = key or os.path.join(HERE, desc['key'])
    asyncio.run(run(desc, rsa.PrivateKey.load(key), login.Auth.parse(auth or desc['auth'])))
    return 0
