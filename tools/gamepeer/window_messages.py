"""Encoders of the trade, window and dialog messages, the extended opcode
and the imbuing window, written from the message tables. Each starts with
its opcode and takes the context (client version, game features, item
types) and the step's fields; absent values are 0 or empty. Counts follow
their lists unless a "count" field gives another (a hostile count)."""
from .reader import Writer
from .records import items as item_records
from .records import types_of


def _count(lst, count):
    return len(lst) if count is None else count


# -- extended opcode ---------------------------------------------------------

def extended_opcode(ctx, opcode=0, buffer='', **_):
    return Writer().u8(0x32).u8(opcode).string(buffer).bytes()


# -- NPC and player trade ----------------------------------------------------

def open_npc_trade(ctx, npcName='', currency=0, currencyName='', items=(), count=None, **_):
    """items: [{"item": id, "subType", "name", "a", "b", "c"}]"""
    f, client = ctx.features, ctx.client
    w = Writer().u8(0x7A)
    if 5 in f:
        w.string(npcName)
    if client >= 1281:
        w.u16(currency).string(currencyName)
    (w.u16 if client >= 900 else w.u8)(_count(items, count))
    for entry in items:
        w.u16(entry['item']).u8(entry.get('subType', 0)).string(entry.get('name', ''))
        w.u32(entry.get('a', 0)).u32(entry.get('b', 0)).u32(entry.get('c', 0))
    return w.bytes()


def player_goods(ctx, money=0, goods=(), count=None, **_):
    """goods: [{"item": id, "amount"}]; from 1281 no money field."""
    f, client = ctx.features, ctx.client
    w = Writer().u8(0x7B)
    if client <= 1280:
        (w.u64 if 98 in f else w.u32)(money)
    (w.u16 if client >= 1334 else w.u8)(_count(goods, count))
    for good in goods:
        w.u16(good['item'])
        (w.u16 if 39 in f else w.u8)(good.get('amount', 0))
    return w.bytes()


def close_npc_trade(ctx, **_):
    return bytes([0x7C])


def _trade(ctx, opcode, name, items, count):
    w = Writer().u8(opcode).string(name).u8(_count(items, count))
    for item in items:
        item_records.item(ctx, w, item)
    return w.bytes()


def own_trade(ctx, name='', items=(), count=None, **_):
    """items: item records."""
    return _trade(ctx, 0x7D, name, items, count)


def counter_trade(ctx, name='', items=(), count=None, **_):
    return _trade(ctx, 0x7E, name, items, count)


def close_trade(ctx, **_):
    return bytes([0x7F])


# -- text and list editors ---------------------------------------------------

def edit_text(ctx, windowId=0, item=None, maxLength=0, text='', writer='', date='', **_):
    """item: an item record (its id alone before 1010 without feature 101)."""
    f, client = ctx.features, ctx.client
    item = item or {'item': 100} # the first item type of an asset description
    w = Writer().u8(0x96).u32(windowId)
    if client >= 1010 or 101 in f:
        item_records.item(ctx, w, item)
    else:
        w.u16(item['item'])
    w.u16(maxLength).string(text).string(writer)
    if client >= 1281:
        w.u8(0)
    if 51 in f:
        w.string(date)
    return w.bytes()


def edit_list(ctx, doorId=0, windowId=0, text='', **_):
    return Writer().u8(0x97).u8(doorId).u32(windowId).string(text).bytes()


# -- outfit window -----------------------------------------------------------

def _mode(w, entry):
    mode = entry.get('mode', 0)
    w.u8(mode)
    if mode == 1:
        w.u32(entry.get('value', 0))


def _wide_count(w, client, n):
    (w.u16 if client >= 1281 else w.u8)(n)


def open_outfit_window(ctx, current=None, outfits=(), first=0, last=0, mounts=(), familiars=(),
                       mounted=False, randomize=False, wings=(), auras=(), effects=(), shaders=(), **_):
    """current: an outfit look; outfits: [{"type", "name", "addons", "mode",
    "value"}] (feature 49) or the range first..last; mounts and familiars:
    [{"id", "name", "mode", "value"}]; wings, auras, effects, shaders:
    [{"id", "name"}]."""
    from .records import creatures
    f, client = ctx.features, ctx.client
    current = current or {}
    w = Writer().u8(0xC8)
    creatures.outfit(ctx, w, current, True)
    if client >= 1281:
        if not (12 in f and current.get('mount', 0)):
            for colour in current.get('mountColours', [0, 0, 0, 0]):
                w.u8(colour)
        w.u16(0)
    if 49 in f:
        _wide_count(w, client, len(outfits))
        for o in outfits:
            w.u16(o.get('type', 0)).string(o.get('name', '')).u8(o.get('addons', 0))
            if client >= 1281:
                _mode(w, o)
    else:
        (w.u16 if 42 in f else w.u8)(first)
        (w.u16 if 42 in f else w.u8)(last)
    if 12 in f:
        _wide_count(w, client, len(mounts))
        for m in mounts:
            w.u16(m.get('id', 0)).string(m.get('name', ''))
            if client >= 1281:
                _mode(w, m)
    if 123 in f:
        w.u16(len(familiars))
        for m in familiars:
            w.u16(m.get('id', 0)).string(m.get('name', ''))
            _mode(w, m)
    if client >= 1281:
        w.u8(0).u8(1 if mounted else 0).u8(1 if randomize else 0)
    if 118 in f:
        for entries in (wings, auras, effects, shaders):
            w.u8(len(entries))
            for e in entries:
                w.u16(e.get('id', 0)).string(e.get('name', ''))
    return w.bytes()


# -- single windows ----------------------------------------------------------

def exiva_options(ctx, flags=(), lists=(), **_):
    """flags: six values; lists: four lists of names."""
    w = Writer().u8(0xCA)
    flags = list(flags) + [0] * 6
    for flag in flags[:6]:
        w.u8(flag)
    lists = list(lists) + [[]] * 4
    for names in lists[:4]:
        w.u16(len(names))
        for name in names:
            w.string(name)
    return w.bytes()


def tutorial_hint(ctx, hint=0, **_):
    return Writer().u8(0xDC).u8(hint).bytes()


def automap_flag(ctx, subtype=0, position=(0, 0, 0), icon=0, description='', remove=False, **_):
    w = Writer().u8(0xDD)
    if ctx.client >= 1200:
        w.u8(subtype)
    item_records.position(w, position)
    w.u8(icon).string(description)
    if 38 in ctx.features:
        w.u8(1 if remove else 0)
    return w.bytes()


def item_info(ctx, items=(), count=None, **_):
    """items: [{"item": id, "count", "description"}]"""
    w = Writer().u8(0xF4).u8(_count(items, count))
    for entry in items:
        w.u16(entry['item'])
        (w.u16 if 104 in ctx.features else w.u8)(entry.get('count', 0))
        w.string(entry.get('description', ''))
    return w.bytes()


def modal_dialog(ctx, dialogId=0, title='', text='', buttons=(), choices=(), buttonBytes=(0, 0),
                 priority=False, **_):
    """text: the dialog's message; buttons and choices: [{"text", "id"}];
    buttonBytes: the two button ids as they stand in the message."""
    w = Writer().u8(0xFA).u32(dialogId).string(title).string(text)
    for entries in (buttons, choices):
        w.u8(len(entries))
        for e in entries:
            w.string(e.get('text', '')).u8(e.get('id', 0))
    first, second = buttonBytes
    w.u8(first).u8(second).u8(1 if priority else 0)
    return w.bytes()


# -- imbuing window ----------------------------------------------------------

def imbuement(ctx, w, imb):
    """{"id", "name", "description", "group" (before 1510) or "tier" (from
    1510), "imageId", "duration", "premiumOnly", "sources": [{"item",
    "description", "count"}], "cost", "successRate", "protectionCost"}"""
    modern = ctx.client >= 1510
    w.u32(imb.get('id', 0)).string(imb.get('name', '')).string(imb.get('description', ''))
    if modern:
        w.u8(imb.get('tier', 0))
    else:
        w.string(imb.get('group', ''))
    w.u16(imb.get('imageId', 0)).u32(imb.get('duration', 0))
    if not modern:
        w.u8(1 if imb.get('premiumOnly') else 0)
    sources = imb.get('sources', [])
    w.u8(len(sources))
    for s in sources:
        w.u16(s['item']).string(s.get('description', '')).u16(s.get('count', 0))
    w.u32(imb.get('cost', 0))
    if not modern:
        w.u8(imb.get('successRate', 0)).u32(imb.get('protectionCost', 0))


def _imbuements(ctx, w, imbuements):
    w.u16(len(imbuements))
    for imb in imbuements:
        imbuement(ctx, w, imb)


def _item_list(w, items, count):
    w.u32(_count(items, count))
    for item in items:
        w.u16(item['item']).u16(item.get('count', 0))


def imbuement_window(ctx, windowType=1, first=0, item=100, value=0, tier=0, slots=(), imbuements=(), items=(),
                     itemCount=None, bytes_=(0, 0, 0), rest='', **_):
    """windowType (sent from 1510; 1 before); type 0: "first", "item",
    "value"; type 1: "first" (from 1510), "item", "tier" (sent when the item's
    type has a classification), "slots": [null for an empty slot, or
    {"marker" (default 1), "imbuement", "values": [u32, u32]}], "imbuements",
    "items": [{"item", "count"}] with "itemCount"; type 2: "bytes_" (three),
    "imbuements", "items"; other types: "rest" as hex."""
    modern = ctx.client >= 1510
    w = Writer().u8(0xEB)
    if modern:
        w.u8(windowType)
    else:
        windowType = 1
    if windowType == 0:
        w.u8(first).u16(item).u32(value)
    elif windowType == 1:
        if modern:
            w.u8(first)
        w.u16(item)
        if types_of(ctx).item({'item': item}).classification:
            w.u8(tier)
        w.u8(len(slots))
        for slot in slots:
            marker = 0 if slot is None else slot.get('marker', 1)
            w.u8(marker)
            if marker == 1:
                imbuement(ctx, w, slot.get('imbuement', {}))
                first_value, second_value = slot.get('values', (0, 0))
                w.u32(first_value).u32(second_value)
        _imbuements(ctx, w, imbuements)
        _item_list(w, items, itemCount)
    elif windowType == 2:
        for b in bytes_:
            w.u8(b)
        _imbuements(ctx, w, imbuements)
        _item_list(w, items, itemCount)
    else:
        w.raw(bytes.fromhex(rest))
    return w.bytes()


def close_imbuement_window(ctx, **_):
    return bytes([0xEC])


ENCODERS = {
    'extended_opcode': extended_opcode,
    'open_npc_trade': open_npc_trade,
    'player_goods': player_goods,
    'close_npc_trade': close_npc_trade,
    'own_trade': own_trade,
    'counter_trade': counter_trade,
    'close_trade': close_trade,
    'edit_text': edit_text,
    'edit_list': edit_list,
    'open_outfit_window': open_outfit_window,
    'exiva_options': exiva_options,
    'tutorial_hint': tutorial_hint,
    'automap_flag': automap_flag,
    'item_info': item_info,
    'modal_dialog': modal_dialog,
    'imbuement_window': imbuement_window,
    'close_imbuement_window': close_imbuement_window,
}
