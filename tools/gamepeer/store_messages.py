"""Encoders of the store, coin balance and market messages and of the small
feature messages (offer descriptions, quick loot, virtues, passive data, news,
blessings, resting area and the ignored ones), written from the message
tables. Each starts with its opcode; absent fields are 0 or empty. A list's
wire count is its length unless "count" (or a named count) says otherwise, so
a test can send a count that runs past the body."""
from .reader import Writer
from .records import types_of


def _strings(w, texts, width='u8'):
    getattr(w, width)(len(texts))
    for t in texts:
        w.string(t)


# --- store and coins ---------------------------------------------------------

def _coins(ctx, w, update=1, coins=(0, 0, 0, 0)):
    w.u8(update)
    if not update:
        return
    coins = list(coins) + [0] * 4
    w.u32(coins[0]).u32(coins[1])
    if ctx.client >= 1281:
        w.u32(coins[2])
    if 92 in ctx.features:
        w.u32(coins[3])


def coin_balance(ctx, update=1, coins=(), **_):
    w = Writer().u8(0xDF)
    _coins(ctx, w, update, coins)
    return w.bytes()


def store_error(ctx, errorType=0, text='', **_):
    return Writer().u8(0xE0).u8(errorType).string(text).bytes()


def store_coin_balance(ctx, update=1, first=0, second=0, dropped=0, **_):
    w = Writer().u8(0xF2)
    if ctx.client < 1291:
        return w.u8(dropped).bytes()
    w.u8(update)
    if not update:
        return w.bytes()
    w.u8(0).u8(0).u32(first).u32(second).u32(0)
    if 92 in ctx.features:
        w.u32(0)
    return w.bytes()


def store_categories(ctx, categories=(), update=1, coins=(), **_):
    """categories: {"name", "state", "icons", "parent"}."""
    w = Writer().u8(0xFB)
    if ctx.client <= 1100:
        _coins(ctx, w, update, coins)
    w.u16(len(categories))
    for c in categories:
        w.string(c.get('name', ''))
        if ctx.client <= 1290:
            w.string(c.get('dropped', ''))
        if 74 in ctx.features:
            w.u8(c.get('state', 0))
        _strings(w, c.get('icons', []))
        w.string(c.get('parent', ''))
    if ctx.client >= 1332:
        w.u8(0).u8(0)
    return w.bytes()


def _home_offer(ctx, w, o):
    w.string(o.get('name', '')).u8(o.get('unknownByte', 0)).u32(o.get('id', 0)).u16(o.get('unknownU16', 0))
    w.u32(o.get('price', 0)).u8(o.get('coinType', 0))
    disabled = 'disabledReasonIndex' in o or 'disabledText' in o
    w.u8(1 if disabled else 0)
    if disabled:
        w.u8(0)
        if ctx.client >= 1300:
            w.u16(o.get('disabledReasonIndex', 0))
        else:
            w.string(o.get('disabledText', ''))
    w.u8(o.get('unknownByte2', 0))
    kind = o.get('type', 0)
    w.u8(kind)
    if kind == 0:
        w.string(o.get('icon', ''))
    elif kind == 1:
        w.u16(o.get('mountClientId', 0))
    elif kind == 3:
        w.u16(o.get('itemType', 0))
    elif kind == 2:
        w.u16(o.get('sexId', 0))
        for key in ('lookHead', 'lookBody', 'lookLegs', 'lookFeet'):
            w.u8(o.get(key, 0))
    w.u8(o.get('tryOnType', 0)).u16(o.get('collection', 0)).u16(o.get('popularityScore', 0))
    w.u32(o.get('stateNewUntil', 0)).u8(o.get('userConfiguration', 0)).u16(o.get('productsCapacity', 0))


def _sub_offer(ctx, w, s):
    w.u32(s.get('id', 0)).u16(s.get('count', 0)).u32(s.get('price', 0)).u8(s.get('coinType', 0))
    reasons = s.get('reasons')
    w.u8(1 if reasons is not None else 0)
    if reasons is not None:
        w.u8(len(reasons))
        for r in reasons:
            if ctx.client >= 1300:
                w.u16(r)
            else:
                w.string(str(r))
    state = s.get('state', 0)
    w.u8(state)
    if state == 2:
        w.u32(s.get('validUntil', 0)).u32(s.get('basePrice', 0))


def _colours(w, o):
    for key in ('outfitHead', 'outfitBody', 'outfitLegs', 'outfitFeet'):
        w.u8(o.get(key, 0))


def _product_offer(ctx, w, o):
    w.string(o.get('name', ''))
    subs = o.get('subOffers', [])
    w.u8(len(subs))
    for s in subs:
        _sub_offer(ctx, w, s)
    kind = o.get('type', 0)
    w.u8(kind)
    if kind == 0:
        w.string(o.get('icon', ''))
    elif kind == 1:
        w.u16(o.get('mountId', 0))
    elif kind == 2:
        w.u16(o.get('outfitId', 0))
        _colours(w, o)
    elif kind == 3:
        w.u16(o.get('itemId', 0))
    elif kind == 4:
        w.u8(o.get('sex', 0)).u16(o.get('maleOutfitId', 0)).u16(o.get('femaleOutfitId', 0))
        _colours(w, o)
    w.u8(o.get('tryOnType', 0))
    if ctx.client > 1310:
        w.u16(o.get('collection', 0))
    else:
        w.string(o.get('collectionText', ''))
    w.u16(o.get('popularityScore', 0)).u32(o.get('stateNewUntil', 0)).u8(1 if o.get('configurable') else 0)
    products = o.get('products', [])
    w.u16(len(products))
    for p in products:
        w.string(p.get('text', '')).u8(p.get('byte', 0)).u16(p.get('value', 0))


def _older_offer(ctx, w, o):
    w.u32(o.get('id', 0)).string(o.get('name', '')).string(o.get('description', '')).u32(o.get('price', 0))
    state = o.get('state', 0)
    w.u8(state)
    if state == 2 and 74 in ctx.features and ctx.client >= 1097:
        w.u32(o.get('stateNewUntil', 0)).u32(o.get('basePrice', 0))
    disabled = o.get('disabled', False)
    w.u8(1 if disabled else 0)
    if 74 in ctx.features and disabled:
        w.string(o.get('reasonIdDisable', ''))
    _strings(w, o.get('icons', []))
    subs = o.get('subOffers', [])
    w.u16(len(subs))
    for s in subs:
        w.string(s.get('name', '')).string(s.get('description', ''))
        _strings(w, s.get('icons', []))
        w.string(s.get('parent', ''))


def store_offers(ctx, categoryName='', redirectId=0, menuFilter=(), skipped=b'', skipLength=None,
                 disableReasons=(), offers=(), banners=(), bannerDelay=0, tooManyResults=False, **_):
    """offers: home offers on the page "Home", product offers elsewhere (the
    older layout below client 1291); skipLength overrides the skip count."""
    w = Writer().u8(0xFC).string(categoryName)
    if ctx.client < 1291:
        w.u16(len(offers))
        for o in offers:
            _older_offer(ctx, w, o)
        return w.bytes()
    w.u32(redirectId).u8(0)
    _strings(w, menuFilter)
    skipped = bytes.fromhex(skipped) if isinstance(skipped, str) else bytes(skipped)
    w.u16(len(skipped) if skipLength is None else skipLength).raw(skipped)
    if ctx.client >= 1310:
        _strings(w, disableReasons, 'u16')
    w.u16(len(offers))
    if categoryName == 'Home':
        for o in offers:
            _home_offer(ctx, w, o)
        w.u8(len(banners))
        for b in banners:
            w.string(b.get('image', '')).u8(b.get('bannerType', 0)).u32(b.get('offerId', 0))
            w.u8(b.get('unknownByte1', 0)).u8(b.get('unknownByte2', 0))
        return w.u8(bannerDelay).bytes()
    for o in offers:
        _product_offer(ctx, w, o)
    if categoryName == 'Search':
        w.u8(1 if tooManyResults else 0)
    return w.bytes()


def store_history(ctx, pages=(0, 0), entries=(), **_):
    """entries: {"time", "type", "amount", "coinType", "description"}."""
    w = Writer().u8(0xFD)
    if ctx.client >= 1097:
        w.u32(pages[0]).u32(pages[1])
    else:
        w.u16(0).u8(0)
    w.u8(len(entries))
    for e in entries:
        if ctx.client <= 1290:
            w.u32(e.get('time', 0)).u8(e.get('type', 0)).u32(e.get('amount', 0) & 0xFFFFFFFF)
            w.string(e.get('description', ''))
        else:
            w.u32(0).u32(e.get('time', 0)).u8(e.get('type', 0)).u32(e.get('amount', 0) & 0xFFFFFFFF)
            w.u8(e.get('coinType', 0)).string(e.get('description', '')).u8(0)
    return w.bytes()


def store_purchase(ctx, text='', first=0, second=0, **_):
    w = Writer().u8(0xFE).u8(0).string(text)
    if ctx.client <= 1290:
        w.u32(first).u32(second)
    return w.bytes()


# --- small feature messages --------------------------------------------------

def store_offer_description(ctx, offerId=0, text='', **_):
    return Writer().u8(0xEA).u32(offerId).string(text).bytes()


def quick_loot_containers(ctx, fallback=False, containers=(), **_):
    """containers: [kind, id, second id] (the second from client 1332)."""
    w = Writer().u8(0xC0).u8(1 if fallback else 0).u8(len(containers))
    for c in containers:
        w.u8(c[0]).u16(c[1])
        if ctx.client >= 1332:
            w.u16(c[2])
    return w.bytes()


def virtue_state(ctx, kind=0, value=0, virtues=(), **_):
    w = Writer().u8(0xC1).u8(kind)
    if kind in (0, 1):
        w.u8(value)
    elif kind == 2:
        w.u8(len(virtues))
        for v in virtues:
            w.u16(v)
    return w.bytes()


def passive_data(ctx, kind=0, first=0, second=0, flag=0, **_):
    w = Writer().u8(0x5E).u8(0).u8(kind)
    if kind == 0:
        w.u32(first).u32(second).u8(flag)
    elif kind == 1:
        w.u8(0).u8(0)
    return w.bytes()


def game_news(ctx, value=0, kind=0, **_):
    return Writer().u8(0x98).u32(value).u8(kind).bytes()


def bless_dialog(ctx, blesses=(), losses=(), logs=(), **_):
    """blesses: [bits, player count, store]; losses: the nine bytes; logs:
    [timestamp, colour, message]."""
    w = Writer().u8(0x9B).u8(len(blesses))
    for b in blesses:
        w.u16(b[0]).u8(b[1]).u8(b[2])
    for v in (list(losses) + [0] * 9)[:9]:
        w.u8(v)
    w.u8(len(logs))
    for entry in logs:
        w.u32(entry[0]).u8(entry[1]).string(entry[2])
    return w.bytes()


def resting_area_state(ctx, first=0, second=0, text='', **_):
    return Writer().u8(0xA9).u8(first).u8(second).string(text).bytes()


def ignored_pair(ctx, first=0, second=0, **_):
    if ctx.client < 1200:
        raise ValueError('0xAF is the rule violation removal below client version 1200')
    return Writer().u8(0xAF).u64(first).u64(second).bytes()


def ignored_typed_record(ctx, kind=0, entries=(), **_):
    w = Writer().u8(0xBB).u8(0).u8(kind)
    if kind == 0:
        w.u8(0)
    elif kind in (2, 3):
        w.u16(len(entries))
        for e in entries:
            w.u16(e).u8(0)
    elif kind == 4:
        w.u16(0).u8(0).u16(0).u16(0).u8(0)
    elif kind == 5:
        w.u16(0).u8(0).u16(0).u16(0)
        if ctx.client >= 1285:
            w.u8(0)
    return w.u32(0x12345678).bytes()


def ignored_byte_list(ctx, data='', count=None, **_):
    raw = bytes.fromhex(data)
    return Writer().u8(0x63).u32(len(raw) if count is None else count).raw(raw).bytes()


def ignored_word(ctx, value=0, **_):
    return Writer().u8(0xD9).u16(value).bytes()


# --- market --------------------------------------------------------------------

def classification(ctx, item_id):
    """The item's own classification, else the one a marketable type gives its
    own id or its trade-as id (a later type wins)."""
    types = types_of(ctx)
    own = types.items.get(item_id)
    if item_id and own and own.classification:
        return own.classification
    found = 0
    for tid in sorted(types.items):
        t = types.items[tid]
        if 'market' not in t.attrs or not t.classification:
            continue
        if tid == item_id or (t.trade_as and t.trade_as == item_id):
            found = t.classification
    return found


def _item(ctx, w, item_id, tier=0):
    w.u16(item_id)
    if ctx.client >= 1281 and classification(ctx, item_id):
        w.u8(tier)


def _wide(ctx, w, v):
    (w.u64 if ctx.client >= 1281 else w.u32)(v)


def market_enter(ctx, first=0, items=(), value=0, vocation=0, depotItems=0, **_):
    """items: {"id", "tier", "count"}; from client 1281 the newer form."""
    w = Writer().u8(0xF6)
    if ctx.client >= 1281:
        w.u8(first).u16(len(items))
        for it in items:
            _item(ctx, w, it['id'], it.get('tier', 0))
            w.u16(it.get('count', 0))
        return w.bytes()
    (w.u64 if ctx.client >= 981 else w.u32)(value)
    if ctx.client < 950:
        w.u8(vocation)
    w.u8(depotItems).u16(len(items))
    for it in items:
        w.u16(it['id']).u16(it.get('count', 0))
    return w.bytes()


def _description_count(client):
    for at_least, count in ((1510, 26), (1500, 25), (1282, 23), (1270, 22), (1100, 17)):
        if client >= at_least:
            return count
    return 15


def _description_supported(client, a):
    if a <= 15 or a == 17:
        return True
    if a == 26:
        return client >= 1510
    return client >= 1281


def description_attributes(client):
    """The attributes the client reads at that version, in wire order."""
    order = list(range(1, 23)) + [24, 25, 26, 23]
    n = _description_count(client)
    return [a for a in order if (a <= n or a == 23) and _description_supported(client, a)]


def _statistics(ctx, w, entries):
    w.u8(len(entries))
    for e in entries:
        w.u32(e[0])
        for v in e[1:4]:
            _wide(ctx, w, v)


def market_detail(ctx, itemId=0, tier=0, texts=None, purchases=(), sales=(), **_):
    """texts: attribute number (as text) to string; an absent or empty one is
    sent as a zero length."""
    w = Writer().u8(0xF8)
    _item(ctx, w, itemId, tier)
    texts = texts or {}
    for a in description_attributes(ctx.client):
        w.string(texts.get(str(a), ''))
    _statistics(ctx, w, purchases)
    _statistics(ctx, w, sales)
    return w.bytes()


def _offer(ctx, w, request, o):
    w.u32(o.get('timestamp', 0)).u16(o.get('counter', 0))
    if request in (1, 2, 0xFFFE, 0xFFFF):
        _item(ctx, w, o.get('itemId', 0), o.get('tier', 0))
    w.u16(o.get('amount', 0))
    _wide(ctx, w, o.get('price', 0))
    if request in (0xFFFF, 1):
        w.u8(o.get('state', 0))
    if request not in (0xFFFF, 1, 0xFFFE, 2):
        w.string(o.get('playerName', ''))


def market_browse(ctx, request=0, itemId=0, tier=0, first=(), second=(), counts=None, **_):
    """request: from client 1281 the byte (3 then names itemId), below it the
    u16 value; counts overrides the two lists' wire counts."""
    w = Writer().u8(0xF9)
    if ctx.client >= 1281:
        w.u8(request)
        if request == 3:
            _item(ctx, w, itemId, tier)
            request = itemId
    else:
        w.u16(request)
    counts = counts or (len(first), len(second))
    w.u32(counts[0])
    for o in first:
        _offer(ctx, w, request, o)
    w.u32(counts[1])
    for o in second:
        _offer(ctx, w, request, o)
    return w.bytes()


ENCODERS = {
    'coin_balance': coin_balance,
    'store_error': store_error,
    'store_coin_balance': store_coin_balance,
    'store_categories': store_categories,
    'store_offers': store_offers,
    'store_history': store_history,
    'store_purchase': store_purchase,
    'store_offer_description': store_offer_description,
    'quick_loot_containers': quick_loot_containers,
    'virtue_state': virtue_state,
    'passive_data': passive_data,
    'game_news': game_news,
    'bless_dialog': bless_dialog,
    'resting_area_state': resting_area_state,
    'ignored_pair': ignored_pair,
    'ignored_typed_record': ignored_typed_record,
    'ignored_byte_list': ignored_byte_list,
    'ignored_word': ignored_word,
    'market_enter': market_enter,
    'market_detail': market_detail,
    'market_browse': market_browse,
}
