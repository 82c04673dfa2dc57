"""Encoders of the forge, weapon proficiency and wheel of destiny messages,
written from the message tables. Each starts with its opcode; absent fields
are 0 or empty. Item lists are lists of {"id", "tier", "count"}; the wheel's
optional bytes follow its own flags ("monkQuest", "earned") and the
protocol version given as "protocol" (the client version when absent)."""
from .reader import Writer


def _forge(ctx):
    """The forge's opcodes meant other messages before client version 1281."""
    if ctx.client < 1281:
        raise ValueError('the forge messages have no form before client version 1281')


def _tier_prices(w, prices):
    w.u8(len(prices))
    for p in prices:
        w.u8(p.get('tier', 0)).u64(p.get('price', 0))


def forge_data(ctx, classPrices=(), fusionGrades=(), convergenceFusionPrices=(), convergenceTransferPrices=(),
               values=None, **_):
    """values: the fixed fields by name (dustPercent ... fusionReduceTierLoss);
    without feature 93 the 11, 13 or 15 bytes the client skips, as zeros."""
    _forge(ctx)
    w = Writer().u8(0x86).u8(len(classPrices))
    for c in classPrices:
        w.u8(c.get('classId', 0))
        tiers = c.get('tiers', [])
        w.u8(len(tiers))
        for t in tiers:
            w.u8(t.get('tier', 0)).u64(t.get('price', 0))
    convergence = 119 in ctx.features
    wide = ctx.client >= 1316
    if 93 not in ctx.features:
        w.raw(bytes(13 + (2 if convergence else 0) - (0 if wide else 2)))
        return w.bytes()
    w.u8(len(fusionGrades))
    for g in fusionGrades:
        w.u8(g.get('tier', 0)).u8(g.get('exaltedCores', 0))
    if convergence:
        _tier_prices(w, convergenceFusionPrices)
        _tier_prices(w, convergenceTransferPrices)
    v = values or {}
    for key in ('dustPercent', 'dustToSliver', 'sliverToCore', 'dustPercentUpgrade'):
        w.u8(v.get(key, 0))
    for key in ('maxDustLevel', 'maxDustCap'):
        (w.u16 if wide else w.u8)(v.get(key, 0))
    w.u8(v.get('normalDustFusion', 0))
    if convergence:
        w.u8(v.get('convergenceDustFusion', 0))
    w.u8(v.get('normalDustTransfer', 0))
    if convergence:
        w.u8(v.get('convergenceDustTransfer', 0))
    for key in ('fusionChanceBase', 'fusionChanceImproved', 'fusionReduceTierLoss'):
        w.u8(v.get(key, 0))
    return w.bytes()


def _forge_item(w, item, tier=True):
    w.u16(item.get('id', 0))
    if tier:
        w.u8(item.get('tier', 0))
    w.u16(item.get('count', 0))


def _transfers(w, transfers):
    w.u8(len(transfers))
    for t in transfers:
        donors, receivers = t.get('donors', []), t.get('receivers', [])
        w.u16(len(donors))
        for d in donors:
            _forge_item(w, d)
        w.u16(len(receivers))
        for r in receivers:
            _forge_item(w, r, tier=False) # receivers carry no tier


def open_forge(ctx, fusionItems=(), convergenceFusion=(), transfers=(), convergenceTransfers=(), dustLevel=0, **_):
    _forge(ctx)
    w = Writer().u8(0x87).u16(len(fusionItems))
    for item in fusionItems:
        w.u8(item.get('lead', 0)) # a byte the client drops
        _forge_item(w, item)
    w.u16(len(convergenceFusion))
    for group in convergenceFusion:
        w.u8(len(group))
        for item in group:
            _forge_item(w, item)
    _transfers(w, transfers)
    _transfers(w, convergenceTransfers)
    return w.u16(dustLevel).bytes()


def forge_history(ctx, first=0, second=0, entries=(), count=None, **_):
    w = Writer().u8(0x88).u16(first).u16(second).u8(len(entries) if count is None else count)
    for e in entries:
        w.u32(e.get('createdAt', 0)).u8(e.get('actionType', 0)).string(e.get('description', '')).u8(e.get('bonus', 0))
    return w.bytes()


def close_forge_window(ctx, **_):
    return Writer().u8(0x89).bytes()


def forge_result(ctx, actionType=0, convergence=0, success=0, leftItemId=0, leftTier=0, rightItemId=0, rightTier=0,
                 dropped=0, bonus=0, coreCount=0, bonusItemId=0, bonusTier=0, **_):
    _forge(ctx)
    w = Writer().u8(0x8A).u8(actionType).u8(convergence).u8(success)
    w.u16(leftItemId).u8(leftTier).u16(rightItemId).u8(rightTier)
    if actionType == 1:
        return w.u8(dropped).bytes()
    w.u8(bonus)
    if bonus == 2:
        w.u8(coreCount)
    elif 4 <= bonus <= 8:
        w.u16(bonusItemId).u8(bonusTier)
    return w.bytes()


def weapon_proficiency_experience(ctx, id=0, value=0, flag=0, **_):
    return Writer().u8(0x5C).u16(id).u32(value).u8(flag).bytes()


def weapon_proficiency(ctx, itemId=0, value=0, pairs=(), count=None, **_):
    w = Writer().u8(0xC4).u16(itemId).u32(value).u8(len(pairs) if count is None else count)
    for first, second in pairs:
        w.u8(first).u8(second)
    return w.bytes()


def open_wheel_window(ctx, playerId=0, canView=0, changeState=0, vocation=0, points=0, extraPoints=0, slots=None,
                      scrolls=(), monkQuest=None, activeGems=(), revealedGems=(), basicUpgrades=(),
                      supremeUpgrades=(), earned=None, trailing=b'', protocol=None, **_):
    """scrolls: [id, extraPoints or None]; a revealed gem {"id", "locked",
    "domain", "type", "lesser", "regular", "supreme"}; upgrades [pos, val];
    monkQuest and earned: the optional bytes, left out when None; trailing:
    hex text of bytes after the supreme upgrades."""
    protocol = ctx.client if protocol is None else protocol
    w = Writer().u8(0x5F).u32(playerId).u8(canView)
    if not canView:
        return w.bytes()
    w.u8(changeState).u8(vocation).u16(points).u16(extraPoints)
    for value in (slots if slots is not None else [0] * 36):
        w.u16(value)
    w.u16(len(scrolls))
    for scroll_id, extra in scrolls:
        w.u16(scroll_id)
        if protocol >= 1500 and extra is not None:
            w.u8(extra)
    if 130 in ctx.features and monkQuest is not None:
        w.u8(monkQuest)
    if 134 in ctx.features:
        w.u16(0)
    w.u8(len(activeGems))
    for index in activeGems:
        w.u16(index)
    w.u16(len(revealedGems))
    for g in revealedGems:
        kind = g.get('type', 0)
        w.u16(g.get('id', 0)).u8(g.get('locked', 0)).u8(g.get('domain', 0)).u8(kind).u8(g.get('lesser', 0))
        if kind >= 1:
            w.u8(g.get('regular', 0))
        if kind >= 2:
            w.u8(g.get('supreme', 0))
    for upgrades in (basicUpgrades, supremeUpgrades):
        w.u8(len(upgrades))
        for pos, val in upgrades:
            w.u8(pos).u8(val)
    if protocol >= 1510 and earned is not None:
        w.u8(earned)
    return w.raw(bytes.fromhex(trailing) if isinstance(trailing, str) else bytes(trailing)).bytes()


ENCODERS = {
    'forge_data': forge_data,
    'open_forge': open_forge,
    'forge_history': forge_history,
    'close_forge_window': close_forge_window,
    'forge_result': forge_result,
    'weapon_proficiency_experience': weapon_proficiency_experience,
    'weapon_proficiency': weapon_proficiency,
    'open_wheel_window': open_wheel_window,
}
