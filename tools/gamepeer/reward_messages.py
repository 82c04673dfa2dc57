"""Encoders of the daily reward, reward wall and history, prey, analyzer and
tracker messages and the supply stash, written from the message tables.
Each starts with its opcode and takes the context and the step's fields;
absent values are 0 or empty. Counts follow their lists unless a "count"
field gives another (a hostile count). The protocol version is "protocol"
(the client version when absent). Item records default to item 100, the
first item type of an asset description."""
from .reader import Writer
from .records import creatures
from .records import items as item_records
from .records import types_of


def _count(lst, count):
    return len(lst) if count is None else count


def _protocol(ctx, protocol):
    return ctx.client if protocol is None else protocol


# -- daily rewards -----------------------------------------------------------

def daily_reward_collection_state(ctx, state=0, **_):
    return Writer().u8(0xDE).u8(state).bytes()


def open_reward_wall(ctx, first=0, firstValue=0, second=0, branch=0, text='', hasWord=0, word=0, skipped=0,
                     secondValue=0, last=0, **_):
    """branch not 0: text, then the byte hasWord and, when it is not 0, the
    u16 word; branch 0: a byte skipped, secondValue and word."""
    w = Writer().u8(0xE2).u8(first).u32(firstValue).u8(second).u8(branch)
    if branch:
        w.string(text).u8(hasWord)
        if hasWord:
            w.u16(word)
    else:
        w.u8(skipped).u32(secondValue).u16(word)
    return w.u16(last).bytes()


def _reward(w, r):
    """{"redeemMode", "itemsToSelect", "selectableItems": [{"itemId", "name",
    "weight"}], "bundleItems": [{"bundleType", "itemId", "name", "count"}]}"""
    mode = r.get('redeemMode', 0)
    w.u8(mode)
    if mode == 1:
        items = r.get('selectableItems', [])
        w.u8(r.get('itemsToSelect', 0)).u8(_count(items, r.get('count')))
        for i in items:
            w.u16(i.get('itemId', 0)).string(i.get('name', '')).u32(i.get('weight', 0))
    elif mode == 2:
        items = r.get('bundleItems', [])
        w.u8(_count(items, r.get('count')))
        for b in items:
            kind = b.get('bundleType', 0)
            w.u8(kind)
            if kind == 1:
                w.u16(b.get('itemId', 0)).string(b.get('name', '')).u8(b.get('count', 0))
            elif kind == 2:
                w.u8(b.get('count', 0))
            elif kind == 3:
                w.u16(b.get('itemId', 0))


def daily_reward(ctx, days=(), bonuses=(), maxUnlockableDragons=0, **_):
    """days: [{"free": reward, "premium": reward}]; bonuses: [{"name", "id"}]"""
    w = Writer().u8(0xE4).u8(len(days))
    for d in days:
        _reward(w, d.get('free', {}))
        _reward(w, d.get('premium', {}))
    w.u8(len(bonuses))
    for b in bonuses:
        w.string(b.get('name', '')).u8(b.get('id', 0))
    return w.u8(maxUnlockableDragons).bytes()


def reward_history(ctx, entries=(), count=None, **_):
    """entries: [{"value", "flag" (the byte), "text", "second"}]"""
    w = Writer().u8(0xE5).u8(_count(entries, count))
    for e in entries:
        w.u32(e.get('value', 0)).u8(e.get('flag', 0)).string(e.get('text', '')).u16(e.get('second', 0))
    return w.bytes()


# -- prey --------------------------------------------------------------------

def prey_free_rerolls(ctx, slot=0, value=0, ignored=0, **_):
    """With feature 97 the body is one u32 ("ignored") instead."""
    w = Writer().u8(0xE6)
    if 97 in ctx.features:
        return w.u32(ignored).bytes()
    return w.u8(slot).u16(value).bytes()


def prey_time_left(ctx, slot=0, timeLeft=0, **_):
    return Writer().u8(0xE7).u8(slot).u16(timeLeft).bytes()


def _monster(ctx, w, m):
    """{"name", "outfit": look}; the outfit without its mount part."""
    w.string(m.get('name', ''))
    creatures.outfit(ctx, w, m.get('outfit', {}), mount_part=False)


def _monsters(ctx, w, monsters):
    w.u8(len(monsters))
    for m in monsters:
        _monster(ctx, w, m)


def _ids(w, ids):
    w.u16(len(ids))
    for i in ids:
        w.u16(i)


def prey_data(ctx, slot=0, state=1, lock=0, monster=None, monsters=(), first=0, value=0, second=0,
              secondValue=0, ids=(), skipped=(0, 0, 0), trailerValue=0, trailerByte=0, extra=b'', **_):
    """The slot's state fields, then the trailer (u32 and u8 from client
    1150, a u16 before); a state of 7 or more has no fields here, "extra"
    bytes after it stand for the unknown ones."""
    w = Writer().u8(0xE8).u8(slot).u8(state)
    if state == 0:
        w.u8(lock)
    elif state == 2:
        _monster(ctx, w, monster or {})
        w.u8(first).u16(value).u8(second).u16(secondValue)
    elif state == 3:
        _monsters(ctx, w, monsters)
    elif state == 4:
        w.u8(first).u16(value).u8(second)
        _monsters(ctx, w, monsters)
    elif state == 5:
        _ids(w, ids)
    elif state == 6:
        w.u8(skipped[0]).u16(skipped[1]).u8(skipped[2])
        _ids(w, ids)
    if state >= 7:
        return w.raw(bytes(extra)).bytes()
    if ctx.client >= 1150:
        w.u32(trailerValue).u8(trailerByte)
    else:
        w.u16(trailerValue)
    return w.bytes()


def prey_reroll_price(ctx, price=0, first=0, second=0, protocol=None, **_):
    """From protocol 1230 two bytes; without feature 134 ten more skipped."""
    w = Writer().u8(0xE9).u32(price)
    if _protocol(ctx, protocol) >= 1230:
        w.u8(first).u8(second)
        if 134 not in ctx.features:
            w.u32(0).u32(0).u8(0).u8(0)
    return w.bytes()


# -- supply stash, analyzers and trackers ------------------------------------

def supply_stash(ctx, items=(), count=None, protocol=None, **_):
    """items: [{"item", "amount"}]; below protocol 1410 a u16 follows."""
    w = Writer().u8(0x29).u16(_count(items, count))
    for i in items:
        w.u16(i.get('item', 0)).u32(i.get('amount', 0))
    if _protocol(ctx, protocol) < 1410:
        w.u16(0)
    return w.bytes()


def supply_stash_flag(ctx, flag=0, protocol=None, **_):
    w = Writer().u8(0x2A).u8(flag)
    if _protocol(ctx, protocol) >= 1220:
        w.u8(0)
    return w.bytes()


def party_analyzer(ctx, first=0, second=0, value=0, members=(), names=None, **_):
    """members: [{"memberID", "highlight", "loot", "supply", "damage",
    "healing"}]; names: [{"memberID", "memberName"}] or None for the flag 0."""
    w = Writer().u8(0x2B).u32(first).u32(second).u8(value).u8(len(members))
    for m in members:
        w.u32(m.get('memberID', 0)).u8(m.get('highlight', 0))
        for key in ('loot', 'supply', 'damage', 'healing'):
            w.u64(m.get(key, 0))
    if names is None:
        return w.u8(0).bytes()
    w.u8(1).u8(len(names))
    for n in names:
        w.u32(n.get('memberID', 0)).string(n.get('memberName', ''))
    return w.bytes()


def imbuement_tracker(ctx, entries=(), **_):
    """entries: [{"slot", "item": item record, "slots": [None or {"name",
    "iconId", "duration", "state"}]}], one element per slot position."""
    w = Writer().u8(0x5D).u8(len(entries))
    for e in entries:
        w.u8(e.get('slot', 0))
        item_records.item(ctx, w, e.get('item') or {'item': 100})
        slots = e.get('slots', [])
        w.u8(len(slots))
        for s in slots:
            if s is None:
                w.u8(0)
                continue
            w.u8(1).string(s.get('name', '')).u16(s.get('iconId', 0)).u32(s.get('duration', 0))
            w.u8(s.get('state', 0))
    return w.bytes()


def cyclopedia_tracker(ctx, value=0, entries=(), **_):
    """entries: [[u16, u32, u16, u16, u16, u8]]; the leading byte from client 1320."""
    w = Writer().u8(0xB9)
    if ctx.client >= 1320:
        w.u8(value)
    w.u8(len(entries))
    for a, b, c, d, e, f in entries:
        w.u16(a).u32(b).u16(c).u16(d).u16(e).u8(f)
    return w.bytes()


def impact_tracker(ctx, kind=0, value=0, extra=0, text='', **_):
    w = Writer().u8(0xCC).u8(kind).u32(value)
    if kind == 1:
        w.u8(extra)
    elif kind == 2:
        w.u8(extra).string(text)
    return w.bytes()


def items_prices(ctx, items=(), count=None, **_):
    """items: [{"item", "tier", "price"}]; from client 1281 the tier byte goes
    only with an item type that has a classification."""
    w = Writer().u8(0xCD).u16(_count(items, count))
    types = types_of(ctx)
    for i in items:
        w.u16(i['item'])
        if ctx.client >= 1281:
            if types.item(i).classification:
                w.u8(i.get('tier', 0))
            w.u64(i.get('price', 0))
        else:
            w.u32(i.get('price', 0))
    return w.bytes()


def supply_tracker(ctx, item=0, **_):
    return Writer().u8(0xCE).u16(item).bytes()


def loot_stats(ctx, item=None, name='', **_):
    w = Writer().u8(0xCF)
    item_records.item(ctx, w, item or {'item': 100})
    return w.string(name).bytes()


ENCODERS = {
    'daily_reward_collection_state': daily_reward_collection_state,
    'open_reward_wall': open_reward_wall,
    'daily_reward': daily_reward,
    'reward_history': reward_history,
    'prey_free_rerolls': prey_free_rerolls,
    'prey_time_left': prey_time_left,
    'prey_data': prey_data,
    'prey_reroll_price': prey_reroll_price,
    'supply_stash': supply_stash,
    'supply_stash_flag': supply_stash_flag,
    'party_analyzer': party_analyzer,
    'imbuement_tracker': imbuement_tracker,
    'cyclopedia_tracker': cyclopedia_tracker,
    'impact_tracker': impact_tracker,
    'items_prices': items_prices,
    'supply_tracker': supply_tracker,
    'loot_stats': loot_stats,
}
