"""Encoders of the thing, item, creature and outfit records of the map
messages, written from the message tables. An encoder is given the context
(client version, game features, "max-things") and the item types the test
describes for tools/make-assets.py, so it writes just the fields the client
reads for that type; a record's own keys give the values (absent ones are 0
or empty)."""
from .types import Types


class Context:
    def __init__(self, client=0, features=(), max_things=10, types=None, session=None):
        self.client = int(client)
        self.features = set(features)
        self.max_things = int(max_things)
        self.types = types if types is not None else Types()
        self.session = session or {}


def types_of(ctx):
    """The context's item types; a session of the server has none."""
    return getattr(ctx, 'types', None) or Types()


def encode(ctx, case):
    """One record as bytes: {"record": "position" | "thing" | "item" |
    "mapped" | "tile" | "creature" | "outfit" | "paperdoll" | "icons" |
    "message" (a server message by its encoder's name), its
    fields...}; "outfit" takes "look" and "mount" (the mount part, default
    true), "position" and "icons" take "value"."""
    from . import creatures, items, tiles
    from ..reader import Writer
    w = Writer()
    kind = case['record']
    if kind == 'position':
        items.position(w, case['value'])
    elif kind in ('thing', 'item'):
        tiles.thing(ctx, w, case)
    elif kind == 'mapped':
        tiles.mapped(ctx, w, case)
    elif kind == 'tile':
        tiles.tile(ctx, w, case)
    elif kind == 'creature':
        creatures.creature(ctx, w, case)
    elif kind == 'outfit':
        creatures.outfit(ctx, w, case.get('look', {}), case.get('mount', True))
    elif kind == 'paperdoll':
        creatures.paperdoll(ctx, w, case)
    elif kind == 'icons':
        creatures.icons(ctx, w, case['value'])
    elif kind == 'message':
        # A whole server message, opcode first: {"record": "message", "message": name, fields...}.
        from ..server_messages import encode as message
        fields = {k: v for k, v in case.items() if k not in ('record', 'context')}
        w.raw(message(ctx, fields))
    else:
        raise ValueError('no record named %r' % kind)
    return w.bytes()


def encode_table(table):
    """{"context": {...}, "assets": make-assets description, "cases": [...]}:
    each case's bytes as a line of lower-case hex. A case's own "context"
    replaces keys of the table's."""
    base = table.get('context', {})
    types = Types(table.get('assets'))
    lines = []
    for case in table.get('cases', []):
        desc = dict(base, **case.get('context', {}))
        ctx = Context(desc.get('client', 0), desc.get('features', []), desc.get('max-things', 10), types)
        lines.append(encode(ctx, case).hex())
    return lines
