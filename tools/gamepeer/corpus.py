"""Seed inputs of the client's message fuzz target: every server message the
peer can encode, with its default fields, at each version boundary and
feature row. An input is the fuzz target's header, then one message:

    u16 client version, u16 protocol version (little-endian),
    18 bytes of feature bits (feature f is bit f % 8 of byte f // 8),
    the message, opcode first.
"""
import json
import os
import struct

from . import records, server_messages

# Where the message layouts change, as the parsers test them.
VERSIONS = (740, 800, 854, 860, 910, 960, 971, 1000, 1010, 1057, 1098, 1100, 1150, 1200, 1220, 1230,
            1281, 1291, 1310, 1316, 1320, 1332, 1340, 1410, 1500, 1510, 1521, 1600)
FEATURE_BITS = 138
FEATURE_ROWS = {'none': set(), 'all': set(range(FEATURE_BITS)), 'even': set(range(0, FEATURE_BITS, 2))}


def header(client, protocol, features):
    bits = bytearray(18)
    for f in features:
        bits[f // 8] |= 1 << (f % 8)
    return struct.pack('<HH', client, protocol) + bytes(bits)


def write(out, assets_file):
    """Writes the inputs into the folder OUT; the item types are the fuzz
    target's own asset description (tools/make-assets.py "things")."""
    with open(assets_file, encoding='utf-8') as f:
        types = records.Types(json.load(f))
    os.makedirs(out, exist_ok=True)
    written = 0
    for name, encoder in sorted(server_messages.ENCODERS.items()):
        for client in VERSIONS:
            for row, features in FEATURE_ROWS.items():
                ctx = records.Context(client, features, 10, types)
                try:
                    body = encoder(ctx)
                except (ValueError, KeyError, TypeError):
                    continue # a message that has no form at this version or needs its fields
                with open(os.path.join(out, '%s-%d-%s' % (name, client, row)), 'wb') as f:
                    f.write(header(client, client, features) + body)
                written += 1
    return written
