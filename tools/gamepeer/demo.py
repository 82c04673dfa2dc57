"""The sample's demo world on 127.0.0.1: a plain-HTTP login service and a
game server, both from one description (sessions/demo.json).

The login service answers a POST whose JSON carries the demo account's
"email" and "password" and a valid "dornavelAuth" code with the session and
the play data: the world "Sample" at the game port and the characters. Every
game connection logs in (RSA block, XTEA from then on, the challenge and the
authentication trailer checked), enters the world and gets the map, the
player, three creatures, a greeting and a text message. Walks are answered
with the step and the strip coming into view, or refused on water, walls
and bushes; speech is echoed; the creatures walk on their own once the hold
time has passed.

Printed lines: LOGIN-PORT n; PORT n; LOGIN {json} (the password masked);
RECV <message> {json}; ERROR text; CLOSED n."""
import asyncio
import hmac
import json
import os
import random
import secrets
import signal

from . import client_messages, framing, login, rsa, server
from . import map as world_map
from .server import emit

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT = os.path.join(HERE, 'sessions', 'demo.json')
DIRECTIONS = {'north': (0, -1, 0), 'east': (1, 0, 1), 'south': (0, 1, 2), 'west': (-1, 0, 3)}


class World:
    """The demo's description: map, characters, creatures and texts."""

    def __init__(self, desc):
        self.desc = desc
        m = desc['map']
        ox, oy, oz = m['origin']
        legend = m['legend']
        self.blocking = set(m.get('blocking', []))
        self.grounds = {}
        for dy, row in enumerate(m['rows']):
            for dx, cell in enumerate(row):
                self.grounds[(ox + dx, oy + dy, oz)] = [{'item': i} for i in legend[cell]]
        self.characters = {c['name']: c for c in desc['characters']}

    def walkable(self, tiles, pos):
        things = tiles.get(pos)
        if not things:
            return False
        return not any(t.get('item') in self.blocking or 'creature' in t for t in things)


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
    """One game connection in the demo world."""

    def __init__(self, world, ctx, reader, writer):
        self.world, self.ctx, self.reader, self.writer = world, ctx, reader, writer
        self.desc = world.desc
        self.player = None
        self.model = None
        self.rng = random.Random(ctx.index)

    async def send(self, *messages):
        await server.send_frame(self.ctx, self.writer, [m.hex() if isinstance(m, bytes) else m for m in messages],
                                {'prefix': False} if self.ctx.first_sent else {})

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
        if problem:
            await self.send({'message': 'login_error', 'text': problem})
            return False
        self.player = self.world.characters[fields['characterName']]
        return True

    def start_model(self):
        tiles = {pos: [dict(t) for t in things] for pos, things in self.world.grounds.items()}
        start = tuple(self.desc['start'])
        tiles[start].append({'creature': self.player['id'], 'name': self.player['name'], 'health': 100,
                             'direction': 2, 'outfit': self.player['outfit'], 'speed': 220})
        for c in self.desc['creatures']:
            record = {k: v for k, v in c.items() if k != 'position'}
            record.setdefault('health', 100)
            tiles[tuple(c['position'])].append(record)
        self.model = world_map.Model(self.ctx, start, tiles)
        self.homes = {c['creature']: tuple(c['position']) for c in self.desc['creatures']}

    async def enter(self):
        self.start_model()
        p = self.player
        await self.send({'message': 'login_answer', 'playerId': p['id'], 'serverBeat': 50},
                        {'message': 'pending_game'})

    async def world_messages(self):
        p = self.player
        greeting, text = self.desc['greeting'], self.desc['text']
        intensity, colour = self.desc.get('light', [255, 215])
        await self.send({'message': 'enter_game'}, self.model.describe(),
                        {'message': 'world_light', 'intensity': intensity, 'colour': colour},
                        {'message': 'player_info', 'premium': True, 'vocation': p['vocation']},
                        {'message': 'player_stats', 'health': 185, 'maxHealth': 185, 'freeCapacity': 40000,
                         'experience': 4200, 'level': p['level'], 'levelPercent': 33, 'mana': 90, 'maxMana': 90})
        await self.send(dict(greeting, message='talk'), dict(text, message='text_message'))

    async def walk(self, direction):
        dx, dy, facing = DIRECTIONS[direction]
        x, y, z = self.model.centre
        to = (x + dx, y + dy, z)
        if not self.world.walkable(self.model.tiles, to):
            await self.send({'message': 'cancel_walk', 'direction': facing})
            return
        step = self.model.move_creature(self.player['id'], to)
        await self.send(step, self.model.move(direction))

    async def answer(self, name, fields):
        if name in client_messages.WALK_NAMES:
            await self.walk(client_messages.WALK_NAMES[name])
        elif name == 'sendEnterGame':
            await self.world_messages()
        elif name == 'sendTalk':
            await self.send({'message': 'talk', 'name': self.player['name'], 'mode': fields.get('mode', 1),
                             'text': fields.get('message', ''), 'level': self.player['level'],
                             'position': list(self.model.centre)})
        elif name == 'sendPing':
            await self.send({'message': 'ping_back'})
        elif name == 'sendLogout':
            raise ConnectionResetError

    async def creatures_walk(self):
        await asyncio.sleep(float(self.desc.get('hold', 8)))
        roam = int(self.desc.get('roam', 3))
        while True:
            await asyncio.sleep(float(self.desc.get('creatureStep', 2.5)))
            cid = self.rng.choice(sorted(self.homes))
            pos, _ = self.model._creature_at(cid)
            dx, dy, _ = DIRECTIONS[self.rng.choice(sorted(DIRECTIONS))]
            to = (pos[0] + dx, pos[1] + dy, pos[2])
            home = self.homes[cid]
            if abs(to[0] - home[0]) > roam or abs(to[1] - home[1]) > roam or not self.world.walkable(self.model.tiles, to):
                continue
            await self.send(self.model.move_creature(cid, to))

    async def play(self):
        if not await self.login():
            return
        await self.enter()
        walker = asyncio.ensure_future(self.creatures_walk())
        try:
            await server.expect(self.ctx, 1 << 30, self.reader, self.answer)
        finally:
            walker.cancel()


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
    game.close()
    http.close()


def main(path=None, key=None, auth=None):
    path = path or DEFAULT
    with open(path, encoding='utf-8') as f:
        desc = json.load(f)
    key = key or os.path.join(HERE, desc['key'])
    asyncio.run(run(desc, rsa.PrivateKey.load(key), login.Auth.parse(auth or desc['auth'])))
    return 0
