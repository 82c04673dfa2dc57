"""A hostile server's flood: short-lived map messages (magic effects,
distance missiles, animated texts) sent frame after frame as fast as the
client reads them, while what the client sends is printed and each of its
says is answered with the same text, so a test sees the client still serves
its player during the flood."""
import asyncio
import json
import time

from . import client_messages, talk_messages
from .reader import Writer
from .records import items

# The entry types of the typed list of 0x83 (protocol 1203 and later).
_END, _EFFECT, _MISSILE_OUT, _MISSILE_IN = 0, 3, 4, 5


def _typed_id(ctx, w, value):
    if 105 in ctx.features:
        w.u16(value)
    else:
        w.u8(value)


def magic_effects(ctx, position=(100, 100, 7), effects=(1,), missiles=(), alpha=0, **_):
    """0x83 at 1203 and later: effect ids, and missiles [id, dx, dy] flying out
    of the position ([id, dx, dy, "in"] flying into it). Before 1203 one
    effect, the first."""
    w = Writer().u8(0x83)
    items.position(w, position)
    if ctx.client < 1203:
        if not effects:
            raise ValueError('0x83 before 1203 holds one effect')
        first = list(effects)[0]
        return (w.u16(first) if 16 in ctx.features else w.u8(first)).bytes()
    for effect in effects:
        w.u8(_EFFECT)
        _typed_id(ctx, w, effect)
        if 132 in ctx.features:
            w.u8(alpha)
    for missile in missiles:
        w.u8(_MISSILE_IN if len(missile) > 3 and missile[3] == 'in' else _MISSILE_OUT)
        _typed_id(ctx, w, missile[0])
        w.u8(missile[1] & 0xFF).u8(missile[2] & 0xFF)
        if 132 in ctx.features:
            w.u8(alpha)
    return w.u8(_END).bytes()


def distance_missile(ctx, source=(100, 100, 7), target=(101, 99, 7), missile=1, **_):
    """0x85 without game feature 95."""
    if 95 in ctx.features:
        raise ValueError('0x85 is a typed value with game feature 95')
    w = Writer().u8(0x85)
    items.position(w, source)
    items.position(w, target)
    return (w.u16(missile) if 77 in ctx.features else w.u8(missile)).bytes()


def animated_text(ctx, position=(100, 100, 7), colour=0, text='', **_):
    """0x84 before client version 1320."""
    if ctx.client >= 1320:
        raise ValueError('0x84 is the removal of an effect from 1320 on')
    w = Writer().u8(0x84)
    items.position(w, position)
    return w.u8(colour).string(text).bytes()


ENCODERS = {
    'magic_effects': magic_effects,
    'distance_missile': distance_missile,
    'animated_text': animated_text,
}


async def flood(ctx, step, reader, writer, send_frame, read_frame):
    """{"flood": {"send": message or [messages], "frames": n, "seconds": s,
    "echo": {"name": speaker, "position": [x, y, z]}}}: one frame of the
    messages after the other until n frames or s seconds (whichever comes
    first), each written once the client has taken the last; meanwhile
    every client message is printed as RECV and each say is echoed by the
    speaker. Prints FLOODED n (the frames sent); a client message still
    arriving when the flood ends is not read."""
    frames = int(step.get('frames', 1 << 62))
    seconds = float(step.get('seconds', 3600))
    echo = step.get('echo', {})
    speaker = echo.get('name', 'Echo')
    position = tuple(echo.get('position', (100, 100, 7)))

    async def serve_client():
        while True:
            body, info = await read_frame(ctx, reader)
            name, fields = client_messages.decode(ctx, body)
            fields.update(info)
            fields['connection'] = ctx.index
            print('RECV', name, json.dumps(fields, sort_keys=True), flush=True)
            if name == 'sendTalk' and fields.get('mode') == 1:
                answer = talk_messages.talk(ctx, name=speaker, mode=1, text=fields.get('message', ''),
                                            position=position)
                await send_frame(ctx, writer, [answer.hex()], {'prefix': False})

    listener = asyncio.ensure_future(serve_client())
    sent = 0
    end = time.monotonic() + seconds
    try:
        while sent < frames and time.monotonic() < end and not listener.done():
            await send_frame(ctx, writer, step['send'], step)
            sent += 1
            # A write the socket takes at once does not yield: the client's
            # messages are read between frames all the same.
            await asyncio.sleep(0)
    finally:
        listener.cancel()
        try:
            await listener
        except asyncio.CancelledError:
            pass
    print('FLOODED', sent, flush=True)
