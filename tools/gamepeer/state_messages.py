"""Encoders of the NPC chat window, the inspections, the bosstiary list and
the small player state messages, the client events and the server error,
written from the message tables."""
from .records import creatures, items
from .reader import Writer

# Resource types whose balance is a u32; every other type sends a u64.
NARROW_RESOURCES = {30, 31, 32, 33, 86, 87}

# Client event types (from 1521): the fields after the type, in wire order.
CLIENT_EVENT_FIELDS = {
    1: ('u8',), 2: ('string',), 3: ('string',), 4: ('u16',), 11: ('u16',), 12: ('u16',),
    5: ('u8', 'u16'), 6: ('u16', 'u8'), 7: ('u16', 'u8'), 8: ('string', 'u8'),
    9: ('u16', 'string', 'u8'), 10: ('u16', 'string'), 13: ('u32',),
}


def npc_chat_window(ctx, closed=False, npcIds=(), buttons=(), **_):
    """buttons: [[id, text], ...]"""
    w = Writer().u8(0x1C).u8(1 if closed else 0)
    if closed:
        return w.bytes()
    w.u8(len(npcIds))
    for npc in npcIds:
        w.u32(npc)
    w.u8(len(buttons))
    for button_id, text in buttons:
        w.u8(button_id).string(text)
    return w.bytes()


def bosstiary_info(ctx, entries=(), **_):
    """entries: [{"raceId", "category", "kills", "tracker"}, ...]"""
    w = Writer().u8(0x73).u16(len(entries))
    for e in entries:
        w.u32(e.get('raceId', 0)).u8(e.get('category', 0)).u32(e.get('kills', 0)).u8(0)
        if ctx.client >= 1320:
            w.u8(e.get('tracker', 0))
    return w.bytes()


def _details(w, pairs):
    w.u8(len(pairs))
    for key, value in pairs:
        w.string(key).string(value)


def _imbuements(w, ids):
    w.u8(len(ids))
    for i in ids:
        w.u16(i)


def inspection(ctx, kind=0, objectType=0, creatureId=0, name='', item=None, imbuements=(), descriptions=(),
               price=None, inventory=(), playerName='', outfit=None, playerDescriptions=(), **_):
    """kind 1: a character ("inventory": [{"slot", "name", "item",
    "imbuements", "descriptions"}], "playerName", "outfit" with "wings",
    "auras", "effects", "shader" under feature 118, "playerDescriptions");
    otherwise an item, with "price" (a u64) when given."""
    w = Writer().u8(0x76).u8(kind).u8(objectType).u32(creatureId)
    if kind == 1:
        w.u8(len(inventory))
        for entry in inventory:
            w.u8(entry.get('slot', 0)).string(entry.get('name', ''))
            items.item(ctx, w, entry.get('item') or {'item': 100})
            _imbuements(w, entry.get('imbuements', []))
            _details(w, entry.get('descriptions', []))
        w.string(playerName)
        look = outfit or {}
        creatures.outfit(ctx, w, look, mount_part=False)
        if 118 in ctx.features:
            w.u16(look.get('wings', 0)).u16(look.get('auras', 0)).u16(look.get('effects', 0))
            w.string(look.get('shader', ''))
        _details(w, playerDescriptions)
        return w.bytes()
    w.u8(0).string(name)
    items.item(ctx, w, item or {'item': 100})
    _imbuements(w, imbuements)
    _details(w, descriptions)
    if price is not None:
        w.u64(price)
    return w.bytes()


def inspection_state(ctx, playerId=0, state=0, **_):
    return Writer().u8(0x77).u32(playerId).u8(state).bytes()


def player_helpers(ctx, creature=0, helpers=0, **_):
    return Writer().u8(0x94).u32(creature).u16(helpers).bytes()


def blessings(ctx, blessings=0, value=0, **_):
    w = Writer().u8(0x9C).u16(blessings)
    if ctx.client >= 1200:
        w.u8(value)
    return w.bytes()


def ignored_word32(ctx, value=0, **_):
    return Writer().u8(0x9D).u32(value).bytes()


def ignored_byte(ctx, value=0, **_):
    return Writer().u8(0xA8).u8(value).bytes()


def ignored_word_byte(ctx, word=0, value=0, **_):
    return Writer().u8(0xE1).u32(word).u8(value).bytes()


def unjustified_stats(ctx, points=(0, 0, 0, 0, 0, 0, 0), **_):
    """points: kills day, left today, week, left this week, month, left this month, skull time"""
    w = Writer().u8(0xB7)
    for p in points:
        w.u8(p)
    return w.bytes()


def pvp_situations(ctx, count=0, **_):
    return Writer().u8(0xB8).u8(count).bytes()


def resource_balance(ctx, type=0, value=0, **_):
    w = Writer().u8(0xEE).u8(type)
    (w.u32 if type in NARROW_RESOURCES else w.u64)(value)
    return w.bytes()


def world_time(ctx, hour=0, minute=0, **_):
    return Writer().u8(0xEF).u8(hour).u8(minute).bytes()


def client_event(ctx, type=1, values=(), **_):
    """Below 1521 the screenshot type alone ("type"); from 1521 the event
    type and its fields in wire order."""
    w = Writer().u8(0x75).u8(type)
    if ctx.client < 1521:
        return w.bytes()
    kinds = CLIENT_EVENT_FIELDS.get(type, ())
    # Fields not given are 0 or empty, so a default event is whole.
    values = list(values) + [('' if kind == 'string' else 0) for kind in kinds[len(values):]]
    for kind, value in zip(kinds, values):
        getattr(w, kind)(value)
    return w.bytes()


def server_error(ctx, value=0, text='', **_):
    return Writer().u8(0xED).u8(value).string(text).bytes()


ENCODERS = {
    'npc_chat_window': npc_chat_window,
    'bosstiary_info': bosstiary_info,
    'inspection': inspection,
    'inspection_state': inspection_state,
    'player_helpers': player_helpers,
    'blessings': blessings,
    'ignored_word32': ignored_word32,
    'ignored_byte': ignored_byte,
    'ignored_word_byte': ignored_word_byte,
    'unjustified_stats': unjustified_stats,
    'pvp_situations': pvp_situations,
    'resource_balance': resource_balance,
    'world_time': world_time,
    'client_event': client_event,
    'server_error': server_error,
}
