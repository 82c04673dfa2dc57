"""Things, thing references and the thing list of one tile."""
from . import creatures, items

END = 0xFF00


def thing(ctx, w, t):
    if 'item' in t:
        items.item(ctx, w, t)
    elif 'creature' in t:
        creatures.creature(ctx, w, t)
    elif 'raw' in t:
        w.raw(bytes.fromhex(t['raw']))
    else:
        raise ValueError('a thing is an item, a creature or raw bytes: %s' % sorted(t))


def mapped(ctx, w, ref):
    """{"creature": id} or {"position": [x, y, z], "stack": n}"""
    if 'creature' in ref:
        w.u16(0xFFFF).u32(ref['creature'])
    else:
        items.position(w, ref['position'])
        w.u8(ref.get('stack', 0))


def tile_things(ctx, w, things, environment=0):
    """The entries of one tile without its end marker; under feature 13 a
    tile with things starts with its environment value."""
    if things and 13 in ctx.features:
        w.u16(environment)
    for t in things:
        thing(ctx, w, t)


def tile(ctx, w, desc):
    """{"position": [x, y, z] (absent: none written), "things": [...],
    "environment", "skip" (the end marker's count; null: no marker)}"""
    if 'position' in desc:
        items.position(w, desc['position'])
    tile_things(ctx, w, desc.get('things', []), desc.get('environment', 0))
    skip = desc.get('skip', 0)
    if skip is not None:
        w.u16(END | skip)
