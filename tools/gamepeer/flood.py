"""A hostile server's flood: messages (magic effects, missiles, animated
texts, as update_messages encodes them) sent frame after frame as fast as
the client reads them, while what the client sends is printed and each of
its says is answered with the same text, so a test sees the client still
serves its player during the flood."""
import asyncio
import json
import time

from . import client_messages, talk_messages


async def flood(ctx, step, reader, writer, send_frame, read_frame):
    """{"flood": {"send": message or [messages], "frames": n, "seconds": s,
    "echo": {"name": speaker, "position": [x, y, z]}, "ids": i}}: one frame
    of the messages after the other until n frames or s seconds (whichever
    comes first), each written once the client has taken the last;
    meanwhile every client message is printed as RECV and each say is
    echoed by the speaker. With "ids", each message gets a count: "{n}" in
    its string fields becomes the count, and its "id" (a VIP's) or its
    creature thing's id becomes i plus the count. Prints FLOODED n (the
    frames sent); a client message still arriving when the flood ends is
    not read."""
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
    ids = step.get('ids')
    messages = step['send'] if isinstance(step['send'], list) else [step['send']]
    sent = count = 0
    end = time.monotonic() + seconds
    try:
        while sent < frames and time.monotonic() < end and not listener.done():
            if ids is None:
                await send_frame(ctx, writer, step['send'], step)
            else:
                frame = []
                for message in messages:
                    frame.append(_new_ids(_numbered(message, count), ids, count))
                    count += 1
                await send_frame(ctx, writer, frame, step)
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


def _numbered(message, count):
    if not isinstance(message, dict):
        return message
    sent = {key: value.replace('{n}', str(count)) if isinstance(value, str) else value
            for key, value in message.items() if key != 'positions'}
    if message.get('positions'):
        sent['position'] = message['positions'][count % len(message['positions'])]
    return sent


def _new_ids(message, first, count):
    """A new id: the creature thing's, else the message's own (a VIP's)."""
    if first is None or not isinstance(message, dict):
        return message
    thing = message.get('thing')
    if isinstance(thing, dict) and 'creature' in thing:
        return dict(message, thing=dict(thing, creature=first + count))
    if 'id' in message:
        return dict(message, id=first + count)
    return message


async def hostile(step, send, end_output, sync=None):
    """{"send": message or [messages], "after": a, "seconds": s, "total": t,
    "frames": f, "pause": p, "cycle": n, "close": bool}: a world turned
    hostile once the player has entered. After a seconds, for s seconds or
    until t frames are sent: f frames of the messages (1 by default), each
    once the client has taken the last, then a pause of p seconds (none by
    default). "{n}" in any string field of a message (its text, a speaker's
    name) becomes a count, one a message, modulo n when given; a message's
    "positions", a list of squares, gives its "position": the count-th one,
    round the list. Prints FLOODED n (the frames sent); with "close"
    then ends what it sends (end_output), so the client reads all of it
    before the connection ends.

    "ids": i gives a message's creature thing (as tile_add_thing's), or
    else its own "id" (as vip_add's), the id i plus the count, a new
    creature or VIP each; "progress": k prints SENT n every k frames.
    "syncs": [k, ...]: once k frames are sent, a ping that the client
    answers once it has read all that came before (sync); then prints
    SYNCED k and waits "hold" seconds (1 by default)."""
    messages = step['send'] if isinstance(step['send'], list) else [step['send']]
    frames = int(step.get('frames', 1))
    pause = float(step.get('pause', 0))
    cycle = int(step.get('cycle', 0))
    ids = step.get('ids')
    progress = int(step.get('progress', 0))
    total = int(step.get('total', 1 << 62))
    syncs = set(int(k) for k in step.get('syncs', []))
    hold = float(step.get('hold', 1))
    await asyncio.sleep(float(step.get('after', 0)))
    end = time.monotonic() + float(step.get('seconds', 3600))
    sent = count = 0
    try:
        while time.monotonic() < end and sent < total:
            for _ in range(min(frames, total - sent)):
                frame = []
                for message in messages:
                    frame.append(_new_ids(_numbered(message, count % cycle if cycle else count), ids, count))
                    count += 1
                await send(*frame)
                sent += 1
                if progress and sent % progress == 0:
                    print('SENT', sent, flush=True)
                if sent in syncs and sync:
                    await sync()
                    print('SYNCED', sent, flush=True)
                    await asyncio.sleep(hold)
            await asyncio.sleep(pause)
    finally:
        print('FLOODED', sent, flush=True)
    if step.get('close'):
        end_output()
