"""The position and the item record. An item is {"item": id, ...} with the
values of the fields its type carries: "mark" (the byte before 1281 with
feature 41), "count", "phase", "container", "podium", "tier", "duration"
(with "durationByte"), "charges" (with "chargesByte"), "deco", "shader",
"tooltip". With "id": false the id is left out, as when the caller read it."""
from . import types_of

# Container extras under feature 106: kind -> u32 words (before 1332, from 1332).
CONTAINER_WORDS = {1: (1, 1), 2: (1, 1), 8: (1, 1), 3: (2, 2), 9: (1, 2), 11: (2, 3)}


def position(w, pos):
    x, y, z = pos
    w.u16(x).u16(y).u8(z)


def container(ctx, w, extras):
    """{"kind": k, "values": [u32...]} under feature 106, else
    {"quickLoot": flag or u32, "obtain": flag or u32} (a non-zero value is
    sent as flag 1 and the value)."""
    f = ctx.features
    if 106 in f:
        kind = extras.get('kind', 0)
        w.u8(kind)
        words = CONTAINER_WORDS.get(kind, (0, 0))[1 if ctx.client >= 1332 else 0]
        values = list(extras.get('values', []))
        for i in range(words):
            w.u32(values[i] if i < len(values) else 0)
        return
    for feature, key in ((83, 'quickLoot'), (84, 'obtain')):
        if feature in f:
            value = extras.get(key, 0)
            w.u8(1 if value else 0)
            if value:
                w.u32(value)


def podium(ctx, w, look):
    """{"type", "head", "body", "legs", "feet", "addons", "itemLook", "mount",
    "mountColours": [4], "direction", "visible"}"""
    kind = look.get('type', 0)
    w.u16(kind)
    if kind:
        for key in ('head', 'body', 'legs', 'feet', 'addons'):
            w.u8(look.get(key, 0))
    elif 89 in ctx.features:
        w.u16(look.get('itemLook', 0))
    mount = look.get('mount', 0)
    w.u16(mount)
    if mount:
        for colour in look.get('mountColours', [0, 0, 0, 0]):
            w.u8(colour)
    w.u8(look.get('direction', 2)).u8(look.get('visible', 1))


def item(ctx, w, thing):
    f, client = ctx.features, ctx.client
    t = types_of(ctx).item(thing)
    if thing.get('id', True):
        w.u16(thing['item'])
    if client < 1281 and 41 in f:
        w.u8(thing.get('mark', 0))
    if t.has('stackable', 'fluidContainer', 'splash', 'chargeable'):
        (w.u16 if 104 in f else w.u8)(thing.get('count', 0))
    if 15 in f and t.phases > 1:
        w.u8(thing.get('phase', 0))
    if t.has('container'):
        container(ctx, w, thing.get('container') or {})
    if 85 in f and t.has('podium'):
        podium(ctx, w, thing.get('podium', {}))
    if 86 in f and t.classification:
        w.u8(thing.get('tier', 0))
    if 88 in f and t.has('clockExpire', 'expire', 'expireStop'):
        w.u32(thing.get('duration', 0)).u8(thing.get('durationByte', 0))
    if 87 in f and t.has('wearOut'):
        w.u32(thing.get('charges', 0)).u8(thing.get('chargesByte', 0))
    if 112 in f and t.has('decoKit'):
        w.u16(thing.get('deco', 0))
    if 101 in f:
        w.string(thing.get('shader', ''))
    if 117 in f:
        w.string(thing.get('tooltip', ''))
