"""Decoders of the client's messages (after the login), by opcode. Each gives
the message's name and a dict of its fields; an opcode without a decoder is
reported as "unknown" with its bytes."""
from .reader import Reader

# opcode: (name, decoder of the Reader after the opcode -> dict). The issues
# of the client messages add their rows.
DECODERS = {}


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
