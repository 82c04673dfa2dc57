"""Loopback relays and a game peer behind them, for the proxy tests.

argv[1] is a JSON object: {"relays": [{...}, ...], "game": {...}}. Each relay
listens on its own port and speaks the relay frames: a little-endian u16 size,
then session id, packet id and the rest. Options of a relay:
  delay    ms before each frame it sends
  pong     false: never answers a ping
  hostile  "short" (a pong of size 11), "overlong" (a data frame whose game
           message runs past the frame), "flood" (ids 2.. out of order),
           "far" (one id far ahead)
  inject   [[id, hex], ...] data frames sent when a session opens on it
The relays share one session table: a session opened on any relay connects to
the game peer on 127.0.0.1 at the session's port; game messages from the peer
are numbered per session and sent through every relay the session is open on,
each carrying the highest client packet id received in order.

The game peer (port printed as GAME) reads the world-name line when "world"
is set, then length-framed messages with a 4-byte sequence field; it answers
the first with the body "ok" and each later one with "re:" + its body.
Printed lines: PORTS p1 p2 ..., GAME port, and one line per event.
"""
import asyncio
import json
import struct
import sys

CLOSE = 0xFFFFFFFF


def out(*words):
    print(*words, flush=True)


def frame(sid, pid, third, payload=b''):
    return struct.pack('<HIII', 12 + len(payload), sid, pid, third) + payload


class Session:
    def __init__(self, sid, port):
        self.sid = sid
        self.port = port
        self.relays = set()
        self.expected = 1
        self.held = {}
        self.next_out = 1
        self.game = None

    def acked(self):
        return self.expected - 1


class Relay:
    def __init__(self, index, cfg, hub):
        self.index = index
        self.cfg = cfg
        self.hub = hub
        self.writers = []

    async def send(self, writer, data):
        if self.cfg.get('delay'):
            await asyncio.sleep(self.cfg['delay'] / 1000)
        writer.write(data)
        await writer.drain()

    async def serve(self, reader, writer):
        out(self.index, 'CONNECT')
        queue = asyncio.Queue()
        sender = asyncio.ensure_future(self.drain(queue, writer))
        link = (self, queue)
        try:
            while True:
                head = await reader.readexactly(2)
                size, = struct.unpack('<H', head)
                body = await reader.readexactly(size)
                await self.handle(link, body)
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        out(self.index, 'GONE')
        for session in self.hub.sessions.values():
            session.relays.discard(link)
        sender.cancel()
        writer.close()

    async def drain(self, queue, writer):
        while True:
            data = await queue.get()
            await self.send(writer, data)

    async def handle(self, link, body):
        sid, pid = struct.unpack_from('<II', body)
        queue = link[1]
        if sid == 0:
            instance, ping = struct.unpack_from('<II', body, 8)
            out(self.index, 'PING', len(body), ping)
            hostile = self.cfg.get('hostile')
            if hostile == 'short':
                queue.put_nowait(struct.pack('<H', 11) + bytes(11))
            elif self.cfg.get('pong', True):
                queue.put_nowait(frame(0, 0, 0))
            return
        if pid == 0:
            port, = struct.unpack_from('<I', body, 8)
            out(self.index, 'OPEN', sid, port, len(body))
            session = self.hub.sessions.get(sid)
            if session is None:
                session = self.hub.sessions[sid] = Session(sid, port)
                asyncio.ensure_future(self.hub.connect_game(session))
            session.relays.add(link)
            self.open_extras(session, queue)
            return
        session = self.hub.sessions.get(sid)
        if pid == CLOSE:
            out(self.index, 'CLOSE', sid)
            if session:
                session.relays.discard(link)
            return
        ack, = struct.unpack_from('<I', body, 8)
        payload = body[12:]
        out(self.index, 'DATA', sid, pid, ack, payload.hex())
        if session is None or pid < session.expected:
            return
        session.held.setdefault(pid, payload)
        while session.expected in session.held:
            message = session.held.pop(session.expected)
            session.expected += 1
            await self.hub.to_game(session, message)

    def open_extras(self, session, queue):
        ack = session.acked()
        for pid, text in self.cfg.get('inject', []):
            queue.put_nowait(frame(session.sid, pid, ack, bytes.fromhex(text)))
        hostile = self.cfg.get('hostile')
        message = struct.pack('<H', 2) + b'hi'
        if hostile == 'overlong':
            queue.put_nowait(frame(session.sid, 1, ack, struct.pack('<H', 200) + b'hi'))
        elif hostile == 'flood':
            for pid in range(2, 200):
                queue.put_nowait(frame(session.sid, pid, ack, message))
        elif hostile == 'far':
            queue.put_nowait(frame(session.sid, 100000, ack, message))


class Hub:
    def __init__(self, cfg):
        self.cfg = cfg
        self.sessions = {}
        self.pending = {}

    async def connect_game(self, session):
        try:
            reader, writer = await asyncio.open_connection('127.0.0.1', session.port)
        except OSError:
            out('NOGAME', session.sid)
            return
        session.game = writer
        for message in self.pending.pop(session.sid, []):
            writer.write(message)
        try:
            while True:
                head = await reader.readexactly(2)
                size, = struct.unpack('<H', head)
                rest = await reader.readexactly(size)
                self.from_game(session, head + rest)
        except (asyncio.IncompleteReadError, ConnectionError):
            pass

    async def to_game(self, session, message):
        if session.game is None:
            self.pending.setdefault(session.sid, []).append(message)
        else:
            session.game.write(message)

    def from_game(self, session, message):
        pid = session.next_out
        session.next_out += 1
        data = frame(session.sid, pid, session.acked(), message)
        for relay, queue in list(session.relays):
            queue.put_nowait(data)


async def game_peer(reader, writer, cfg):
    try:
        if cfg.get('world'):
            line = await reader.readuntil(b'\n')
            out('GAME WORLD', line[:-1].decode())
        number = 0
        while True:
            head = await reader.readexactly(2)
            size, = struct.unpack('<H', head)
            rest = await reader.readexactly(size)
            body = rest[4:]
            out('GAME MSG', body.hex())
            reply = b'ok' if number == 0 else b're:' + body
            number += 1
            writer.write(struct.pack('<HI', len(reply) + 4, number) + reply)
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError):
        pass
    writer.close()


async def main():
    cfg = json.loads(sys.argv[1])
    hub = Hub(cfg)
    ports = []
    for index, relay_cfg in enumerate(cfg.get('relays', [])):
        relay = Relay(index, relay_cfg, hub)
        server = await asyncio.start_server(relay.serve, '127.0.0.1', 0)
        ports.append(server.sockets[0].getsockname()[1])
    game = await asyncio.start_server(lambda r, w: game_peer(r, w, cfg.get('game', {})), '127.0.0.1', 0)
    out('GAME', game.sockets[0].getsockname()[1])
    out('PORTS', *ports)
    await asyncio.Event().wait()


asyncio.run(main())
