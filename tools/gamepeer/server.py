"""The loopback server: the n-th accepted connection plays the n-th session.

A session is a JSON object: "client" (version), "features" (list of game
feature numbers), "world" (the name the client sends first from 1200 on),
"compression" (0, 1 or 2; needs sequence numbers), "strip_tail",
"receive_buffer" (bytes: a small window, so the kernel holds little of what
the peer does not read), and "steps",
each one of:
  {"login": {"challenge": [t, r], "send_challenge": bool}}
      reads the world line and the login message, prints LOGIN {fields}, and
      from then on frames as the client does after its login (XTEA with the
      key found, sequence numbers by feature)
  {"send": message or [messages], "prefix": bool, "size": n}
      one frame holding the messages back to back (hex text or
      {"message": name, ...}); the first frame of a connection gets the first
      message's prefix (a dropped byte from 1405, the size with feature 61)
      unless "prefix" is false; "size" gives another size
  {"expect": n}            reads n client messages, prints RECV name {fields} each
  {"echo-walks": {"seconds": s, "player": id, "position": [x, y, z]}}
      prints every client message for s seconds (or until the client
      closes) and answers each walk north, east, south or west with the
      player's creature move and the map move of that step
  {"flood": {"send": ..., "frames": n, "seconds": s, "echo": {...}}}
      the messages, frame after frame as fast as the client reads them,
      while its says are echoed (see flood); prints FLOODED n
  {"wait": ms}             waits that long (in a record: the time moves on)
  {"close": {}}            closes the connection
  {"reset": {}}            resets it (the client reads "connection reset")
Printed lines: PORT n; LOGIN {json}; RECV <message> {json}; ERROR text;
FLOODED n after a flood; CLOSED n when connection n ends."""
import asyncio
import json
import socket
import struct

from . import area, client_messages, flood, framing, login, server_messages
from . import map as world_map


class Context:
    def __init__(self, session, rsa_key, auth, index):
        self.session = session
        self.index = index
        self.client = int(session.get('client', 0))
        self.features = set(session.get('features', []))
        self.rsa_key = rsa_key
        self.auth = auth
        block = self.client >= 1405
        sequence = self.client >= 1200
        checksum = 1 in self.features
        # The client's framing of what it sends, and of what it reads.
        self.inbound = framing.Options(block, checksum, sequence)
        self.outbound = framing.Options(block, checksum, sequence)
        mode = session.get('compression', 0)
        self.compress = framing.Compressor(mode, session.get('strip_tail', False)) if mode else None
        self.first_sent = False

    def after_login(self, key):
        for opts in (self.inbound, self.outbound):
            if 63 in self.features:
                opts.key = key
            if 90 in self.features:
                opts.sequence = True


def emit(kind, *parts):
    print(kind, *parts, flush=True)


async def read_frame(ctx, reader):
    header = await reader.readexactly(2)
    rest = await reader.readexactly(framing.rest_size(header, ctx.inbound))
    return framing.unframe(rest, ctx.inbound)


async def do_login(ctx, step, reader, writer):
    report = {'connection': ctx.index}
    if step.get('send_challenge'):
        t, r = step.get('challenge', [0, 0])
        await send_frame(ctx, writer, [{'message': 'challenge', 'timestamp': t, 'random': r}], {})
    if ctx.client >= 1200:
        line = await reader.readuntil(b'\n')
        report['world'] = line[:-1].decode('latin-1')
    body, info = await read_frame(ctx, reader)
    report.update(info)
    fields = login.decode(body, ctx.client, ctx.features, ctx.rsa_key, ctx.auth, step.get('challenge', (0, 0)))
    report.update(fields)
    emit('LOGIN', json.dumps(report, sort_keys=True))
    ctx.after_login(fields.get('xteaKey'))


def frame_body(ctx, messages, step):
    """The bytes of one frame of a "send" step as the client's parser sees
    them: the messages, and before the session's first frame its prefix."""
    if not isinstance(messages, list):
        messages = [messages]
    body = b''.join(server_messages.encode(ctx, m) for m in messages)
    if not ctx.first_sent and step.get('prefix', True):
        if ctx.client >= 1405:
            body = b'\x00' + body
        elif 61 in ctx.features:
            body = struct.pack('<H', step.get('size', len(body))) + body
    ctx.first_sent = True
    return body


async def send_frame(ctx, writer, messages, step):
    body = frame_body(ctx, messages, step)
    compressed = bool(ctx.compress) and ctx.outbound.sequence
    if compressed:
        body = ctx.compress(body)
    writer.write(framing.frame(body, ctx.outbound, compressed))
    await writer.drain()


async def expect(ctx, count, reader, answer=None):
    for _ in range(count):
        body, info = await read_frame(ctx, reader)
        name, fields = client_messages.decode(ctx, body)
        fields.update(info)
        fields['connection'] = ctx.index
        emit('RECV', name, json.dumps(fields, sort_keys=True))
        if answer:
            await answer(name, fields)


async def echo_walks(ctx, step, reader, writer):
    player = int(step.get('player', 0))
    model = world_map.Model(ctx, step.get('position', (100, 100, 7)))

    async def answer(name, fields):
        if name not in client_messages.WALK_NAMES:
            return
        opcode = {v: k for k, v in client_messages.WALKS.items()}[client_messages.WALK_NAMES[name]]
        move = model.move({0x65: 'north', 0x66: 'east', 0x67: 'south', 0x68: 'west'}[opcode])
        step_message = area.creature_move(ctx, player, model.centre)
        await send_frame(ctx, writer, [step_message.hex(), move.hex()], {'prefix': False})

    try:
        await asyncio.wait_for(expect(ctx, 1 << 30, reader, answer), float(step.get('seconds', 10)))
    except asyncio.TimeoutError:
        pass


async def play(ctx, reader, writer):
    if 'receive_buffer' in ctx.session:
        sock = writer.get_extra_info('socket')
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, int(ctx.session['receive_buffer']))
    try:
        for step in ctx.session.get('steps', []):
            if 'login' in step:
                await do_login(ctx, step['login'], reader, writer)
            elif 'send' in step:
                await send_frame(ctx, writer, step['send'], step)
            elif 'expect' in step:
                await expect(ctx, int(step['expect']), reader)
            elif 'echo-walks' in step:
                await echo_walks(ctx, step['echo-walks'], reader, writer)
            elif 'flood' in step:
                await flood.flood(ctx, step['flood'], reader, writer, send_frame, read_frame)
            elif 'wait' in step:
                await asyncio.sleep(float(step['wait']) / 1000)
            elif 'close' in step:
                writer.close()
                emit('CLOSED', ctx.index)
                return
            elif 'reset' in step:
                # A zero linger time makes the close a reset.
                sock = writer.get_extra_info('socket')
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
                writer.transport.abort()
                emit('CLOSED', ctx.index)
                return
            else:
                raise ValueError('unknown step %s' % sorted(step))
        # Then wait for the client to end the connection.
        while await asyncio.wait_for(reader.read(65536), ctx.session.get('linger', 30)):
            pass
    except (asyncio.IncompleteReadError, ConnectionError):
        pass
    except asyncio.TimeoutError:
        emit('ERROR', 'connection %d: time-out' % ctx.index)
    except (framing.FrameError, login.LoginError, ValueError, KeyError) as error:
        emit('ERROR', 'connection %d: %s' % (ctx.index, error))
    writer.close()
    emit('CLOSED', ctx.index)


async def serve(sessions, rsa_key, auth, lifetime=300):
    accepted = 0

    async def handle(reader, writer):
        nonlocal accepted
        index = accepted
        accepted += 1
        if index >= len(sessions):
            writer.close()
            return
        await play(Context(sessions[index], rsa_key, auth, index), reader, writer)

    server = await asyncio.start_server(handle, '127.0.0.1', 0)
    emit('PORT', server.sockets[0].getsockname()[1])
    await asyncio.sleep(lifetime)
