"""Encoders of the server messages that change a known creature, put
effects, missiles and texts on the map, set the world light, and attach
things to creatures. Each starts with its opcode; the fields follow the
message tables' order. Every encoder takes the context and the step's
fields; absent fields are 0 or empty."""
from .reader import Writer
from .records import creatures


def _position(w, p):
    x, y, z = p
    w.u16(x).u16(y).u8(z)


def _i8(w, v):
    w.u8(v & 0xFF)


def _wide(w, wide, v):
    (w.u16 if wide else w.u8)(v)


# Creatures.

def _before(ctx, client, name):
    """A message whose opcode another one takes from that client version."""
    if ctx.client >= client:
        raise ValueError('%s has no form from client version %d' % (name, client))


def _from(ctx, client, name):
    """A message whose opcode meant another one before that client version."""
    if ctx.client < client:
        raise ValueError('%s has no form before client version %d' % (name, client))


def creature_mark(ctx, creature=0, colour=0, **_):
    _before(ctx, 1281, 'creature_mark')
    return Writer().u8(0x86).u32(creature).u8(colour).bytes()


def trappers(ctx, ids=(), count=None, **_):
    _before(ctx, 1281, 'trappers')
    w = Writer().u8(0x87).u8(len(ids) if count is None else count)
    for i in ids:
        w.u32(i)
    return w.bytes()


def creature_data(ctx, creature=0, type=0, value=0, icons=(), description=None, **_):
    """type 0: "description" is a creature record (its own kind code included);
    11 to 13: "value"; 14: "icons" [[a, b, c]...]; others: nothing more."""
    w = Writer().u8(0x8B).u32(creature).u8(type)
    if type == 0:
        creatures.creature(ctx, w, dict(description or {}))
    elif type in (11, 12, 13):
        w.u8(value)
    elif type == 14:
        creatures.icons(ctx, w, icons)
    return w.bytes()


def creature_health(ctx, creature=0, percent=0, **_):
    return Writer().u8(0x8C).u32(creature).u8(percent).bytes()


def creature_light(ctx, creature=0, intensity=0, colour=0, **_):
    return Writer().u8(0x8D).u32(creature).u8(intensity).u8(colour).bytes()


def creature_outfit(ctx, creature=0, outfit=None, **_):
    w = Writer().u8(0x8E).u32(creature)
    creatures.outfit(ctx, w, outfit or {}, True)
    return w.bytes()


def creature_speed(ctx, creature=0, speed=0, baseSpeed=0, **_):
    w = Writer().u8(0x8F).u32(creature)
    if ctx.client >= 1059:
        w.u16(baseSpeed)
    return w.u16(speed).bytes()


def creature_skull(ctx, creature=0, skull=0, **_):
    return Writer().u8(0x90).u32(creature).u8(skull).bytes()


def creature_shield(ctx, creature=0, shield=0, **_):
    return Writer().u8(0x91).u32(creature).u8(shield).bytes()


def creature_unpass(ctx, creature=0, unpass=0, **_):
    return Writer().u8(0x92).u32(creature).u8(unpass).bytes()


def creatures_mark(ctx, creature=0, markType=1, colour=0, **_):
    w = Writer().u8(0x93).u32(creature)
    if ctx.client >= 1076:
        w.u8(markType)
    return w.u8(colour).bytes()


def creature_type(ctx, creature=0, type=0, **_):
    return Writer().u8(0x95).u32(creature).u8(type).bytes()


# Effects, missiles, texts and the world light.

def world_light(ctx, intensity=0, colour=0, **_):
    return Writer().u8(0x82).u8(intensity).u8(colour).bytes()


def _typed_entry(ctx, w, entry):
    """[type, fields...]: 3 [id, alpha], 4 and 5 [id, dx, dy, alpha], 1 and 2
    [byte], 6 [byte, word], 7 [byte, byte, word]; the alpha slot goes out
    with game feature 132 only."""
    f = ctx.features
    kind = entry[0]
    w.u8(kind)
    rest = list(entry[1:])
    if kind in (1, 2):
        w.u8(rest[0] if rest else 0)
    elif kind == 3:
        rest += [0] * (2 - len(rest))
        _wide(w, 105 in f, rest[0])
        if 132 in f:
            w.u8(rest[1])
    elif kind in (4, 5):
        rest += [0] * (4 - len(rest))
        _wide(w, 105 in f, rest[0])
        _i8(w, rest[1])
        _i8(w, rest[2])
        if 132 in f:
            w.u8(rest[3])
    elif kind == 6:
        rest += [0] * (2 - len(rest))
        w.u8(rest[0]).u16(rest[1])
    elif kind == 7:
        rest += [0] * (3 - len(rest))
        w.u8(rest[0]).u8(rest[1]).u16(rest[2])


def magic_effect(ctx, position=(0, 0, 7), effect=0, entries=None, protocol=None, end=True, **_):
    """From protocol version 1203 (the client version unless "protocol"
    says) the typed "entries", closed by type 0 unless "end" is false;
    before it one "effect" id, written as the client will read it (the
    client adds 1 up to version 750)."""
    w = Writer().u8(0x83)
    _position(w, position)
    if (ctx.client if protocol is None else protocol) >= 1203:
        for entry in entries or []:
            _typed_entry(ctx, w, entry)
        if end:
            w.u8(0)
    else:
        _wide(w, 16 in ctx.features, effect)
    return w.bytes()


def remove_magic_effect(ctx, position=(0, 0, 7), effect=0, **_):
    _from(ctx, 1320, 'remove_magic_effect')
    w = Writer().u8(0x84)
    _position(w, position)
    _wide(w, 105 in ctx.features, effect)
    return w.bytes()


def animated_text(ctx, position=(0, 0, 7), colour=0, text='', **_):
    _before(ctx, 1320, 'animated_text')
    w = Writer().u8(0x84)
    _position(w, position)
    return w.u8(colour).string(text).bytes()


def distance_missile(ctx, source=(0, 0, 7), to=(0, 0, 7), missile=0, **_):
    if 95 in ctx.features:
        raise ValueError('0x85 is the ignored typed value with game feature 95')
    w = Writer().u8(0x85)
    _position(w, source)
    _position(w, to)
    _wide(w, 77 in ctx.features, missile)
    return w.bytes()


def ignored_typed_value(ctx, type=0, value=0, **_):
    if 95 not in ctx.features:
        raise ValueError('0x85 is the distance missile without game feature 95')
    w = Writer().u8(0x85).u8(type)
    if type <= 2:
        w.u16(value)
    return w.bytes()


# Attachments, shaders and features.

def attached_effect(ctx, creature=0, effect=0, **_):
    return Writer().u8(0x34).u32(creature).u16(effect).bytes()


def detach_effect(ctx, creature=0, effect=0, **_):
    return Writer().u8(0x35).u32(creature).u16(effect).bytes()


def creature_shader(ctx, creature=0, shader='', **_):
    return Writer().u8(0x36).u32(creature).string(shader).bytes()


def map_shader(ctx, shader='', **_):
    return Writer().u8(0x37).string(shader).bytes()


def creature_typing(ctx, creature=0, typing=0, **_):
    return Writer().u8(0x38).u32(creature).u8(typing).bytes()


def attach_paperdoll(ctx, creature=0, paperdoll=None, **_):
    w = Writer().u8(0x3C).u32(creature)
    creatures.paperdoll(ctx, w, paperdoll or {'paperdoll': 0})
    return w.bytes()


def detach_paperdoll(ctx, creature=0, mode=0, value=0, **_):
    return Writer().u8(0x3D).u32(creature).u8(mode).u16(value).bytes()


def features(ctx, pairs=(), **_):
    w = Writer().u8(0x43).u16(len(pairs))
    for number, state in pairs:
        w.u8(number).u8(state)
    return w.bytes()


ENCODERS = {
    'creature_mark': creature_mark,
    'trappers': trappers,
    'creature_data': creature_data,
    'creature_health': creature_health,
    'creature_light': creature_light,
    'creature_outfit': creature_outfit,
    'creature_speed': creature_speed,
    'creature_skull': creature_skull,
    'creature_shield': creature_shield,
    'creature_unpass': creature_unpass,
    'creatures_mark': creatures_mark,
    'creature_type': creature_type,
    'world_light': world_light,
    'magic_effect': magic_effect,
    'remove_magic_effect': remove_magic_effect,
    'animated_text': animated_text,
    'distance_missile': distance_missile,
    'ignored_typed_value': ignored_typed_value,
    'attached_effect': attached_effect,
    'detach_effect': detach_effect,
    'creature_shader': creature_shader,
    'map_shader': map_shader,
    'creature_typing': creature_typing,
    'attach_paperdoll': attach_paperdoll,
    'detach_paperdoll': detach_paperdoll,
    'features': features,
}
