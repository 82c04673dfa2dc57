"""Encoders of the connection messages the login answer leaves out, the
local player's state messages and the container and inventory messages,
written from the message tables. Each takes the context (client version,
game features, item types) and the step's fields; absent values are 0."""
from .reader import Writer
from .records import items as item_records


def decimal(w, value, precision=0):
    """u8 precision, u32 value: the client reads (raw - 0x7FFFFFFF) / 10^precision."""
    w.u8(precision).u32(int(round(value * 10 ** precision)) + 0x7FFFFFFF)


def _item(ctx, w, item):
    item_records.item(ctx, w, item)


# -- connection --------------------------------------------------------------

def gm_actions(ctx, flags=(), text='', **_):
    w = Writer().u8(0x0B)
    if ctx.client >= 1200:
        return w.string(text).bytes()
    n = 32 if ctx.client < 840 else 23 if ctx.client < 850 else 20
    flags = list(flags) + [0] * n
    for flag in flags[:n]:
        w.u8(flag)
    return w.bytes()


def ignored_flags(ctx, first=0, second=0, **_):
    return Writer().u8(0x19).u8(first).u8(second).bytes()


def bug_report_flag(ctx, canReportBugs=False, **_):
    return Writer().u8(0x1A).u8(1 if canReportBugs else 0).bytes()


def offline_training_dialog(ctx, **_):
    return bytes([0x1B])


def death(ctx, deathType=0, penalty=100, **_):
    w = Writer().u8(0x28)
    if 70 in ctx.features:
        w.u8(deathType)
    else:
        deathType = 0
    if 4 in ctx.features and deathType == 0:
        w.u8(penalty)
    if ctx.client >= 1281:
        w.u8(0)
    return w.bytes()


# -- the local player --------------------------------------------------------

def remove_inventory_item(ctx, slot=0, **_):
    return Writer().u8(0x79).u8(slot).bytes()


def ignored_byte_vector(ctx, values=(), **_):
    w = Writer().u8(0x9E).u8(len(values))
    for v in values:
        w.u8(v)
    if ctx.client <= 1096:
        w.u8(0)
    return w.bytes()


def _spell(ctx, w, spell):
    if 91 in ctx.features:
        w.u16(spell)
    else:
        w.u8(spell)


def player_info(ctx, premium=False, vocation=0, spells=(), **_):
    f = ctx.features
    w = Writer().u8(0x9F).u8(1 if premium else 0)
    if 57 in f:
        w.u32(0)
    w.u8(vocation)
    if 82 in f:
        w.u8(0)
    w.u16(len(spells))
    for spell in spells:
        _spell(ctx, w, spell)
    if ctx.client >= 1281:
        w.u8(0)
    return w.bytes()


def _wide(w, value, wide, bits=32):
    if wide:
        (w.u64 if bits == 64 else w.u32)(value)
    else:
        (w.u32 if bits == 64 else w.u16)(value)


def player_stats(ctx, health=0, maxHealth=0, freeCapacity=0, totalCapacity=0, experience=0, level=0,
                 levelPercent=0, rates=None, mana=0, maxMana=0, magicLevel=0, baseMagicLevel=0,
                 magicLevelPercent=0, soul=0, stamina=0, baseSpeed=0, regeneration=0, training=0,
                 storeBoost=0, manaShield=0, maxManaShield=0, **_):
    """rates: {"0": v, ...}; before 1097 rate 0 goes as one decimal (value / 100)."""
    f, client = ctx.features, ctx.client
    rates = {int(k): v for k, v in (rates or {}).items()}
    w = Writer().u8(0xA0)
    _wide(w, health, 28 in f)
    _wide(w, maxHealth, 28 in f)
    _wide(w, freeCapacity, 6 in f)
    if client < 1281 and 8 in f:
        w.u32(totalCapacity)
    _wide(w, experience, 7 in f, 64)
    (w.u16 if 78 in f else w.u8)(level)
    (w.u16 if 131 in f else w.u8)(levelPercent)
    if 66 in f:
        if client <= 1096:
            decimal(w, rates.get(0, 0) / 100.0, 2)
        else:
            w.u16(rates.get(0, 0))
            if client < 1281:
                w.u16(rates.get(1, 0))
            for r in (2, 3, 4):
                w.u16(rates.get(r, 0))
    _wide(w, mana, 28 in f)
    _wide(w, maxMana, 28 in f)
    if client < 1281:
        w.u8(magicLevel)
        if 9 in f:
            w.u8(baseMagicLevel)
        w.u8(magicLevelPercent)
    if 79 in f:
        w.u8(soul)
    if 43 in f:
        w.u16(stamina)
    if 9 in f:
        w.u16(baseSpeed)
    if 10 in f:
        w.u16(regeneration)
    if 20 in f:
        w.u16(training)
    if client >= 1097:
        w.u16(storeBoost).u8(0)
    if client >= 1281:
        _wide(w, manaShield, 28 in f)
        _wide(w, maxManaShield, 28 in f)
    return w.bytes()


def player_skills(ctx, magicLevel=0, baseMagicLevel=0, magicPercent=0, skills=None, totalCapacity=0,
                  baseCapacity=0, combat=None, **_):
    """skills: {"n": [level, base, percent]}; combat (feature 127): {"flat",
    "attack": [u16, u8], "converted": [d, u8], "imbuements": [5 d],
    "defense": [u16, u16, u16, d, d, u16], "absorb": [[element, d]...],
    "forge": [3 d]}; decimals go with precision 2."""
    f, client = ctx.features, ctx.client
    skills = {int(k): v for k, v in (skills or {}).items()}

    def skill(n):
        return (list(skills.get(n, [])) + [0, 0, 0])[:3]

    w = Writer().u8(0xA1)
    if client >= 1281:
        w.u16(magicLevel).u16(baseMagicLevel).u16(0).u16(magicPercent * 100)
    for n in range(7):
        level, base, percent = skill(n)
        (w.u16 if 29 in f else w.u8)(level)
        if 9 in f:
            (w.u16 if 53 in f else w.u8)(base)
        if client < 1281:
            w.u8(percent)
        else:
            w.u16(0).u16(percent * 100)
    if 76 in f:
        for n in range(7, 13):
            if n in (10, 12) and 109 not in f:
                continue
            level, base, _p = skill(n)
            w.u16(level).u16(base)
    if 94 in f:
        w.u8(0)
    if 126 in f:
        for n in range(13, 17 if client >= 1332 else 16):
            level, base, _p = skill(n)
            w.u16(level).u16(base)
        w.u32(totalCapacity).u32(0)
    if 127 in f:
        c = combat or {}
        w.u32(c.get('total', 0) * 100).u32(c.get('base', 0) * 100)
        w.u16(c.get('flat', 0))
        a = c.get('attack', [0, 0])
        w.u16(a[0]).u8(a[1])
        cd = c.get('converted', [0, 0])
        decimal(w, cd[0], 2)
        w.u8(cd[1])
        for v in (list(c.get('imbuements', [])) + [0] * 5)[:5]:
            decimal(w, v, 2)
        d = (list(c.get('defense', [])) + [0] * 6)[:6]
        w.u16(d[0]).u16(d[1])
        if 130 in f:
            w.u16(d[2])
        decimal(w, d[3], 2)
        decimal(w, d[4], 2)
        w.u16(d[5])
        absorb = c.get('absorb', [])
        w.u8(len(absorb))
        for element, value in absorb:
            w.u8(element)
            decimal(w, value, 2)
        for v in (list(c.get('forge', [])) + [0] * 3)[:3]:
            decimal(w, v, 2)
    return w.bytes()


def player_state(ctx, states=0, **_):
    w = Writer().u8(0xA2)
    client = ctx.client
    if client <= 1280:
        (w.u16 if 48 in ctx.features else w.u8)(states)
    elif client <= 1404:
        w.u32(states)
    else:
        w.u64(states)
    if client >= 1281 and 108 in ctx.features:
        w.u8(0)
    return w.bytes()


def player_cancel_attack(ctx, sequence=0, **_):
    w = Writer().u8(0xA3)
    if 32 in ctx.features:
        w.u32(sequence)
    return w.bytes()


def spell_cooldown(ctx, spell=0, ms=0, **_):
    w = Writer().u8(0xA4)
    _spell(ctx, w, spell)
    return w.u32(ms).bytes()


def spell_group_cooldown(ctx, group=0, ms=0, **_):
    return Writer().u8(0xA5).u8(group).u32(ms).bytes()


def multi_use_cooldown(ctx, ms=0, **_):
    return Writer().u8(0xA6).u32(ms).bytes()


def player_modes(ctx, fight=0, chase=0, safe=False, pvp=0, **_):
    w = Writer().u8(0xA7)
    if 136 in ctx.features:
        return w.u8(chase).u8(1 if safe else 0).u8(pvp).bytes()
    w.u8(fight).u8(chase).u8(1 if safe else 0)
    if 50 in ctx.features:
        w.u8(pvp)
    return w.bytes()


def cancel_walk(ctx, direction=0, **_):
    return Writer().u8(0xB5).u8(direction).bytes()


def walk_wait(ctx, ms=0, **_):
    return Writer().u8(0xB6).u16(ms).bytes()


def compact_count(w, count):
    """Below 64 one byte; below 2^14 two (first 64 + high byte); else 0x80 and three big-endian bytes."""
    if count < 64:
        w.u8(count)
    elif count < 0x4000:
        w.u8(64 + (count >> 8)).u8(count & 0xFF)
    else:
        w.u8(0x80).u8((count >> 16) & 0xFF).u8((count >> 8) & 0xFF).u8(count & 0xFF)


def player_inventory(ctx, entries=(), size=None, protocol=None, **_):
    """entries: [[id, tier, count]...]; size replaces the entry count sent.
    The count is compact from protocol 1500 on (protocol defaults to the client)."""
    protocol = ctx.client if protocol is None else protocol
    w = Writer().u8(0xF5).u16(len(entries) if size is None else size)
    for item_id, tier, count in entries:
        w.u16(item_id).u8(tier)
        if protocol >= 1500:
            compact_count(w, count)
        else:
            w.u16(count)
    return w.bytes()


# -- containers and inventory ------------------------------------------------

def open_container(ctx, container=0, item=None, name='', capacity=0, hasParent=False, unlocked=True,
                   hasPages=False, size=0, firstIndex=0, items=(), **_):
    f = ctx.features
    w = Writer().u8(0x6E).u8(container)
    _item(ctx, w, item or {'item': 100})
    w.string(name).u8(capacity).u8(1 if hasParent else 0)
    if ctx.client >= 1281:
        w.u8(0)
    if 40 in f:
        w.u8(1 if unlocked else 0).u8(1 if hasPages else 0).u16(size).u16(firstIndex)
    w.u8(len(items))
    for it in items:
        _item(ctx, w, it)
    if 113 in f:
        w.u8(0).u8(1).u8(0).string('category')
    if ctx.client >= 1340:
        w.u8(0).u8(0)
    return w.bytes()


def close_container(ctx, container=0, **_):
    return Writer().u8(0x6F).u8(container).bytes()


def container_add_item(ctx, container=0, slot=0, item=None, **_):
    w = Writer().u8(0x70).u8(container)
    if 40 in ctx.features:
        w.u16(slot)
    _item(ctx, w, item or {'item': 100})
    return w.bytes()


def container_update_item(ctx, container=0, slot=0, item=None, **_):
    w = Writer().u8(0x71).u8(container)
    (w.u16 if 40 in ctx.features else w.u8)(slot)
    _item(ctx, w, item or {'item': 100})
    return w.bytes()


def container_remove_item(ctx, container=0, slot=0, lastItem=None, **_):
    w = Writer().u8(0x72).u8(container)
    if 40 in ctx.features:
        w.u16(slot)
        if lastItem:
            _item(ctx, w, lastItem)
        else:
            w.u16(0)
    else:
        w.u8(slot)
    return w.bytes()


def add_inventory_item(ctx, slot=0, item=None, **_):
    w = Writer().u8(0x78).u8(slot)
    _item(ctx, w, item or {'item': 100})
    return w.bytes()


ENCODERS = {
    'gm_actions': gm_actions,
    'ignored_flags': ignored_flags,
    'bug_report_flag': bug_report_flag,
    'offline_training_dialog': offline_training_dialog,
    'death': death,
    'remove_inventory_item': remove_inventory_item,
    'ignored_byte_vector': ignored_byte_vector,
    'player_info': player_info,
    'player_stats': player_stats,
    'player_skills': player_skills,
    'player_state': player_state,
    'player_cancel_attack': player_cancel_attack,
    'spell_cooldown': spell_cooldown,
    'spell_group_cooldown': spell_group_cooldown,
    'multi_use_cooldown': multi_use_cooldown,
    'player_modes': player_modes,
    'cancel_walk': cancel_walk,
    'walk_wait': walk_wait,
    'player_inventory': player_inventory,
    'open_container': open_container,
    'close_container': close_container,
    'container_add_item': container_add_item,
    'container_update_item': container_update_item,
    'container_remove_item': container_remove_item,
    'add_inventory_item': add_inventory_item,
}
