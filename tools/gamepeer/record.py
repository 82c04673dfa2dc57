"""A session's server messages as a packet record: one line per frame the
session sends, "< ", the milliseconds since the start, a space, the message
bytes in lower-case hexadecimal and a newline; the bytes are those the client
hands its parser (the first frame's prefix included, no framing). Steps other
than "send" and "wait" (which moves the time on by its milliseconds) send
nothing and are skipped."""
import struct

from . import server, server_messages


def lines(session):
    ctx = server.Context(session, None, None, 0)
    time = 0
    first = True
    for step in session.get('steps', []):
        if 'wait' in step:
            time += int(step['wait'])
        if 'send' not in step:
            continue
        messages = step['send'] if isinstance(step['send'], list) else [step['send']]
        body = b''.join(server_messages.encode(ctx, m) for m in messages)
        if first and step.get('prefix', True):
            if ctx.client >= 1405:
                body = b'\x00' + body
            elif 61 in ctx.features:
                body = struct.pack('<H', step.get('size', len(body))) + body
        first = False
        yield '< %d %s\n' % (time, body.hex())


def write(session, path):
    with open(path, 'w', encoding='ascii', newline='\n') as f:
        f.writelines(lines(session))
