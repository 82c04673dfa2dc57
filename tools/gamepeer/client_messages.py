"""Decoders of the client's messages (after the login), by opcode. Each gives
the message's name and a dict of its fields; an opcode without a decoder is
reported as "unknown" with its bytes."""
from .reader import Reader

WALKS = {0x65: 'north', 0x66: 'east', 0x67: 'south', 0x68: 'west'}


def _walk(direction):
    return lambda ctx, r: {'direction': direction}


# opcode: (name, decoder of the Reader after the opcode -> dict). The issues
# of the client messages add their rows.
DECODERS = {opcode: ('walk', _walk(direction)) for opcode, direction in WALKS.items()}


def decode(ctx, body):
    if not body:
        return 'empty', {}
    opcode = body[0]
    entry = DECODERS.get(opcode)
    if entry is None:
        return 'unknown', {'opcode': opcode, 'hex': body.hex()}
    name, decoder = entry
    r = Reader(body, 1)
    fields = decoder(ctx, r)
    if r.left():
        fields['extra'] = r.rest().hex()
    return name, fields
