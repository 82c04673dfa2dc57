"""The creature record in its three kinds, the outfit record and the
paperdoll record.

A creature is {"creature": id, "kind": "new" | "known" | "turn"} ("known":
true is the same as kind "known"; the default is "new") with:
  new:   "remove" (default 0), "class" (sent from 910; before it the id says
         it), "master" (the head's master id, from 1281 with class 3), "name"
  body:  "health", "direction", "outfit", "light": [intensity, colour],
         "speed", "icons": [[a, b, c]...], "skull", "shield", "emblem",
         "type", "master" of the body (type 3 from 1281), "vocation",
         "icon", "square" (default 0xFF), "squareExtra", "spare",
         "unpass", "paperdolls": [...], "shader", "effects": [ids]
  turn:  "direction", "unpass"
"marker": false leaves out the u16 kind, as when the caller read it."""

NEW, KNOWN, TURN = 0x61, 0x62, 0x63
KINDS = {'new': NEW, 'known': KNOWN, 'turn': TURN}


def kind_of(c):
    if 'kind' in c:
        return KINDS[c['kind']]
    return KNOWN if c.get('known') else NEW


def outfit(ctx, w, look, mount_part=True):
    """{"type", "head", "body", "legs", "feet", "addons", "auxType" (the
    item look of look type 0), "mount", "mountColours": [4], "wings",
    "auras", "effects", "shader"}"""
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
            for colour in look.get('mountColours', [0, 0, 0, 0]):
                w.u8(colour)
    if 118 in f:
        w.u16(look.get('wings', 0)).u16(look.get('auras', 0)).u16(look.get('effects', 0))
        w.string(look.get('shader', ''))


def paperdoll(ctx, w, p):
    """{"paperdoll": id, "priority" (default 0xFF), "color", "head", "body",
    "legs", "feet", "shader"}"""
    w.u16(p['paperdoll']).u8(p.get('priority', 0xFF)).u8(p.get('color', 0))
    for key in ('head', 'body', 'legs', 'feet'):
        w.u8(p.get(key, 0))
    w.string(p.get('shader', ''))


def icons(ctx, w, entries):
    w.u8(len(entries))
    for a, b, c in entries:
        w.u8(a).u8(b).u16(c)


def body(ctx, w, c, kind):
    f, client = ctx.features, ctx.client
    w.u8(c.get('health', 100)).u8(c.get('direction', 2))
    outfit(ctx, w, c.get('outfit', {}))
    intensity, colour = c.get('light', [0, 0])
    w.u8(intensity).u8(colour)
    w.u16(c.get('speed', 220))
    if client >= 1281:
        icons(ctx, w, c.get('icons', []))
    w.u8(c.get('skull', 0)).u8(c.get('shield', 0))
    if 14 in f and kind == NEW:
        w.u8(c.get('emblem', 0))
    body_type = c.get('type', 0) if 41 in f else 0
    if 41 in f:
        w.u8(body_type)
    if client >= 1281:
        if body_type == 3:
            w.u32(c.get('bodyMaster', 0))
        elif body_type == 0:
            w.u8(c.get('vocation', 0))
    if 54 in f:
        w.u8(c.get('icon', 0))
    if 41 in f:
        w.u8(c.get('square', 0xFF))
        if client < 1281:
            w.u16(c.get('squareExtra', 0))
    if client >= 1281:
        w.u8(c.get('spare', 0))
    if client >= 854:
        w.u8(c.get('unpass', 1))
    if 128 in f:
        dolls = c.get('paperdolls', [])
        w.u8(len(dolls))
        for p in dolls:
            paperdoll(ctx, w, p)
    if 102 in f:
        w.string(c.get('shader', ''))
    if 103 in f:
        effects = c.get('effects', [])
        w.u8(len(effects))
        for e in effects:
            w.u16(e)


def creature(ctx, w, c):
    client = ctx.client
    kind = kind_of(c)
    if c.get('marker', True):
        w.u16(kind)
    if kind == TURN:
        w.u32(c['creature']).u8(c.get('direction', 2))
        if client >= 953:
            w.u8(c.get('unpass', 1))
        return
    if kind == KNOWN:
        w.u32(c['creature'])
    else:
        w.u32(c.get('remove', 0)).u32(c['creature'])
        if client >= 910:
            w.u8(c.get('class', 0))
            if client >= 1281 and c.get('class', 0) == 3:
                w.u32(c.get('master', 0))
        w.string(c.get('name', ''))
    body(ctx, w, c, kind)
