"""Encoders of the thing records inside map messages: positions, items,
creatures with their outfits, and tiles. The peer does not know the thing
types, so an item says which of its type's fields it carries: "count"
(stackable, fluid, splash, chargeable), "phase" (animated, under feature 15),
"container" (container extras), "tier", "duration", "charges"."""
from .reader import Writer

END = 0xFF00
KNOWN, UNKNOWN = 0x62, 0x61


def position(w, pos):
    x, y, z = pos
    w.u16(x).u16(y).u8(z)


def item(ctx, w, thing):
    f, client = ctx.features, ctx.client
    w.u16(thing['item'])
    if client < 1281 and 41 in f:
        w.u8(0)
    if 'count' in thing:
        (w.u16 if 104 in f else w.u8)(thing['count'])
    if 15 in f and 'phase' in thing:
        w.u8(thing['phase'])
    if thing.get('container'):
        if 106 in f:
            w.u8(0)
        else:
            if 83 in f:
                w.u8(0)
            if 84 in f:
                w.u8(0)
    if 86 in f and 'tier' in thing:
        w.u8(thing['tier'])
    if 88 in f and 'duration' in thing:
        w.u32(thing['duration']).u8(0)
    if 87 in f and 'charges' in thing:
        w.u32(thing['charges']).u8(0)
    if 101 in f:
        w.string(thing.get('shader', ''))
    if 117 in f:
        w.string(thing.get('tooltip', ''))


def outfit(ctx, w, look, mount_part=True):
    f, client = ctx.features, ctx.client
    kind = look.get('type', 0)
    (w.u16 if 42 in f else w.u8)(kind)
    if kind:
        for colour in ('head', 'body', 'legs', 'feet'):
            w.u8(look.get(colour, 0))
        if 44 in f:
            w.u8(look.get('addons', 0))
    else:
        w.u16(look.get('auxType', 0))
    if not mount_part:
        return
    if 12 in f:
        mount = look.get('mount', 0)
        w.u16(mount)
        if client >= 1281 and mount:
            w.u8(0).u8(0).u8(0).u8(0)
    if 118 in f:
        w.u16(0).u16(0).u16(0).string('')


def creature(ctx, w, c):
    """{"creature": id, "name", "known", "class" (0 player, 1 monster, 2 NPC),
    "health", "direction", "outfit", "speed", "skull", "shield", "unpass"}"""
    f, client = ctx.features, ctx.client
    known = c.get('known', False)
    w.u16(KNOWN if known else UNKNOWN)
    if known:
        w.u32(c['creature'])
    else:
        w.u32(c.get('remove', 0)).u32(c['creature'])
        if client >= 910:
            w.u8(c.get('class', 0))
        w.string(c.get('name', ''))
    w.u8(c.get('health', 100)).u8(c.get('direction', 2))
    outfit(ctx, w, c.get('outfit', {}))
    w.u8(0).u8(0)  # light
    w.u16(c.get('speed', 220))
    if client >= 1281:
        w.u8(0)  # no icons
    w.u8(c.get('skull', 0)).u8(c.get('shield', 0))
    if 14 in f and not known:
        w.u8(0)
    if 41 in f:
        w.u8(c.get('type', 0))
    if client >= 1281:
        if c.get('type', 0) == 0:
            w.u8(c.get('vocation', 0))
    if 54 in f:
        w.u8(0)
    if 41 in f:
        w.u8(0xFF)
        if client < 1281:
            w.u16(0)
    if client >= 1281:
        w.u8(0)
    if client >= 854:
        w.u8(c.get('unpass', 1))
    if 128 in f:
        w.u8(0)
    if 102 in f:
        w.string('')
    if 103 in f:
        w.u8(0)


def thing(ctx, w, t):
    if 'item' in t:
        item(ctx, w, t)
    elif 'creature' in t:
        creature(ctx, w, t)
    else:
        raise ValueError('a thing is an item or a creature: %s' % sorted(t))


def tile_things(ctx, w, things):
    """The entries of one tile, without its end marker."""
    if things and 13 in ctx.features:
        w.u16(0)  # environment
    for t in things:
        thing(ctx, w, t)
