"""A session's server messages as a packet record: one line per frame the
session sends, "< ", the milliseconds since the start, a space, the message
bytes in lower-case hexadecimal and a newline; the bytes are those the client
hands its parser (the first frame's prefix included, no framing). Steps other
than "send" and "wait" (which moves the time on by its milliseconds) send
nothing and are skipped."""
from . import server


def lines(session):
    ctx = server.Context(session, None, None, 0)
    time = 0
    for step in session.get('steps', []):
        if 'wait' in step:
            time += int(step['wait'])
        if 'send' not in step:
            continue
        yield '< %d %s\n' % (time, server.frame_body(ctx, step['send'], step).hex())


def write(session, path):
    with open(path, 'w', encoding='ascii', newline='\n') as f:
        f.writelines(lines(session))
