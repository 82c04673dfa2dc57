"""Encoders of the cyclopedia's character pages (0xDA), its house messages,
the highscores page and the team finder messages, written from the message
tables. Each starts with its opcode; absent fields are 0 or empty. Doubles
are sent with precision 2; the fields the client drops carry 0xEE bytes
(or -99.99) so a misread one shows."""
from .player_messages import decimal
from .records import creatures
from .records import types_of
from .reader import Writer
from .state_messages import inspection


def _double(w, value):
    decimal(w, value, 2)


def _u8_u16_pairs(w, pairs):
    w.u8(len(pairs))
    for a, b in pairs:
        w.u8(a).u16(b)


# -- character pages ---------------------------------------------------------

def _page_base(ctx, w, f):
    w.string(f.get('name', '')).string(f.get('vocation', '')).u16(f.get('level', 0))
    creatures.outfit(ctx, w, f.get('outfit') or {}, mount_part=False)
    w.u8(f.get('hidden', 0))
    if 92 in ctx.features:
        w.u8(f.get('extra', 0))
    w.string(f.get('title', ''))


GENERAL_WORDS_A = ('lowLevelExpBonus', 'XpBoostPercent', 'staminaExpBonus', 'XpBoostBonusRemainingTime')
GENERAL_WORDS_B = ('staminaMinutes', 'regenerationCondition', 'offlineTrainingTime', 'speed', 'baseSpeed')


def _page_general(ctx, w, f):
    """general: {key: value} (levelPercent as the wire sends it, x100 under
    feature 131); skills: seven {"level", "base", "percent"} (percent x100);
    extra: [[u8, u16]]."""
    g = f.get('general', {})
    w.u64(g.get('xperiencee', 0)).u16(g.get('level', 0))
    (w.u16 if 131 in ctx.features else w.u8)(g.get('levelPercent', 0))
    w.u16(g.get('baseExpGain', 0))
    if 92 in ctx.features:
        w.u32(0xEEEEEEEE)
    for key in GENERAL_WORDS_A:
        w.u16(g.get(key, 0))
    w.u8(g.get('canBuyXpBoost', 0))
    for key in ('health', 'maxHealth', 'mana', 'maxMana'):
        w.u32(g.get(key, 0))
    w.u8(g.get('soul', 0))
    for key in GENERAL_WORDS_B:
        w.u16(g.get(key, 0))
    for key in ('capacity', 'baseCapacity', 'freeCapacity'):
        w.u32(g.get(key, 0))
    w.u8(0xEE).u8(0xEE)
    for key in ('magicLevel', 'baseMagicLevel', 'loyaltyMagicLevel', 'magicLevelPercent'):
        w.u16(g.get(key, 0))
    skills = list(f.get('skills', []))
    skills += [{}] * (7 - len(skills))
    for i, s in enumerate(skills[:7]):
        w.u8(i).u16(s.get('level', 0)).u16(s.get('base', 0)).u16(0xEEEE).u16(s.get('percent', 0))
    _u8_u16_pairs(w, f.get('extra', []))


def _special_skills(ctx):
    skills = []
    if 76 in ctx.features:
        skills += [s for s in range(7, 13) if s not in (10, 12) or 109 in ctx.features]
    return skills


def _more_skills(ctx):
    if 126 not in ctx.features:
        return []
    return list(range(13, 17 if ctx.client >= 1332 else 16))


def _page_combat(ctx, w, f):
    """skills: {skill number (text): value} for 7 to 16 as the context
    carries them; five: [5 numbers]; combat: {key: value}; double; pairsA:
    [[u8, u16]]; pairsB: [[u16, u16]]."""
    values = f.get('skills', {})
    for skill in _special_skills(ctx) + _more_skills(ctx):
        w.u16(values.get(str(skill), 0)).u16(0xEEEE)
    for _ in range(3):
        w.u16(0xEEEE)
    five = list(f.get('five', [])) + [0] * 5
    for v in five[:5]:
        w.u16(v)
    w.u16(0xEEEE)
    c = f.get('combat', {})
    w.u8(c.get('haveBlessings', 0)).u8(0xEE).u16(c.get('weaponMaxHitChance', 0))
    for key in ('weaponElement', 'weaponElementDamage', 'weaponElementType'):
        w.u8(c.get(key, 0))
    w.u16(c.get('armor', 0)).u16(c.get('defense', 0))
    _double(w, f.get('double', 0))
    _u8_u16_pairs(w, f.get('pairsA', []))
    pairs = f.get('pairsB', [])
    w.u8(len(pairs))
    for a, b in pairs:
        w.u16(a).u16(b)


def _page_deaths(ctx, w, f):
    """entries: [{"timestamp", "cause"}]"""
    entries = f.get('entries', [])
    w.u16(0).u16(0).u16(len(entries))
    for e in entries:
        w.u32(e.get('timestamp', 0)).string(e.get('cause', ''))


def _page_kills(ctx, w, f):
    """entries: [{"timestamp", "description", "status"}]"""
    entries = f.get('entries', [])
    w.u16(0).u16(0).u16(len(entries))
    for e in entries:
        w.u32(e.get('timestamp', 0)).string(e.get('description', '')).u8(e.get('status', 0))


def _page_items(ctx, w, f):
    """inventory, store, stash, depot, inbox: [{"itemId", "tier", "amount"}];
    the tier byte goes with ids of a classified type only, and nothing but
    the amount with a stash id that names no type."""
    types = types_of(ctx)
    for key in ('inventory', 'store', 'stash', 'depot', 'inbox'):
        entries = f.get(key, [])
        w.u16(len(entries))
        for e in entries:
            item_id = e.get('itemId', 0)
            w.u16(item_id)
            t = types.items.get(item_id)
            if t is not None and t.classification:
                w.u8(e.get('tier', 0))
            w.u32(e.get('amount', 0))


def _page_appearances(ctx, w, f):
    """outfits: [{"lookType", "name", "addons", "type", "isCurrent"}],
    mounts: [{"mountId", ...}], familiars: [{"lookType", ...}], colors:
    {lookHead ... lookMountFeet}; each colour block only after a non-empty list."""
    colors = f.get('colors', {})
    outfits = f.get('outfits', [])
    w.u16(len(outfits))
    for o in outfits:
        w.u16(o.get('lookType', 0)).string(o.get('name', '')).u8(o.get('addons', 0)).u8(o.get('type', 0))
        w.u32(o.get('isCurrent', 0))
    if outfits:
        for key in ('lookHead', 'lookBody', 'lookLegs', 'lookFeet'):
            w.u8(colors.get(key, 0))
    mounts = f.get('mounts', [])
    w.u16(len(mounts))
    for m in mounts:
        w.u16(m.get('mountId', 0)).string(m.get('name', '')).u8(m.get('type', 0)).u32(m.get('isCurrent', 0))
    if mounts:
        for key in ('lookMountHead', 'lookMountBody', 'lookMountLegs', 'lookMountFeet'):
            w.u8(colors.get(key, 0))
    familiars = f.get('familiars', [])
    w.u16(len(familiars))
    for m in familiars:
        w.u16(m.get('lookType', 0)).string(m.get('name', '')).u8(m.get('type', 0)).u32(m.get('isCurrent', 0))


def _page_store(ctx, w, f):
    """first, second (u32), pairs [[text, u8]], byte1, byte2, flag1 (under
    feature 134), byte3, flag2, byte4, numbers [u8], dropped [u8], triples
    [[u16, text, u8]]."""
    w.u32(f.get('first', 0)).u32(f.get('second', 0))
    pairs = f.get('pairs', [])
    w.u8(len(pairs))
    for text, b in pairs:
        w.string(text).u8(b)
    w.u8(f.get('byte1', 0)).u8(f.get('byte2', 0))
    if 134 in ctx.features:
        w.u8(f.get('flag1', 0))
    w.u8(f.get('byte3', 0)).u8(f.get('flag2', 0)).u8(f.get('byte4', 0))
    for key in ('numbers', 'dropped'):
        values = f.get(key, [])
        w.u8(len(values))
        for v in values:
            w.u8(v)
    triples = f.get('triples', [])
    w.u16(len(triples))
    for a, text, b in triples:
        w.u16(a).string(text).u8(b)


def _page_inspection(ctx, w, f):
    """The character inspection's body: "inventory", "playerName", "outfit",
    "playerDescriptions" as for the inspection message."""
    body = inspection(ctx, kind=1, **f)
    w.raw(body[7:])  # past its opcode, kind, object type and creature id


def _page_badges(ctx, w, f):
    """first, second, third (u8), text, badges [[u32, text]]"""
    w.u8(f.get('first', 0)).u8(f.get('second', 0)).u8(f.get('third', 0)).string(f.get('text', ''))
    badges = f.get('badges', [])
    w.u8(len(badges))
    for a, text in badges:
        w.u32(a).string(text)


def _page_titles(ctx, w, f):
    """titles: [[text, text, u8, u8]]"""
    titles = f.get('titles', [])
    w.u8(f.get('current', 0)).u8(len(titles))
    for a, b, c, d in titles:
        w.string(a).string(b).u8(c).u8(d)


def _element_values(w, entries, key='element'):
    w.u8(len(entries))
    for e in entries:
        w.u8(e.get(key, 0))
        _double(w, e.get('value', 0))


def _skill_bonuses(w, entries):
    w.u8(len(entries))
    for e in entries:
        w.u8(e.get('skillId', 0))
        _double(w, e.get('valueA', 0))
        _double(w, e.get('valueB', 0))


def _doubles(w, o, keys):
    for key in keys:
        _double(w, o.get(key, 0))


def _page_offence(ctx, w, f):
    """offence: {key: value}, lists as lists of their entries' keys."""
    o = f.get('offence', {})
    late = ctx.client >= 1510
    crit = ['critChanceTotal', 'critChanceEquipament'] + (['critChanceFlat'] if late else [])
    crit += ['critChanceImbuement', 'critChanceWheel', 'critChanceConcoction', 'critDamageTotal',
             'critDamageEquipament'] + (['critDamageFlat'] if late else [])
    crit += ['critDamageImbuement', 'critDamageWheel', 'critDamageConcoction']
    _doubles(w, o, crit)
    _doubles(w, o, ['lifeLeechTotal', 'lifeLeechEquipament', 'lifeLeechImbuement', 'lifeLeechWheel',
                    'lifeLeechEventBonus', 'manaLeechTotal', 'manaLeechEquipament', 'manaLeechImbuement',
                    'manaLeechWheel', 'manaLeechEventBonus', 'onslaught', 'onslaughtBase', 'onslaughtBonus',
                    'onslaughtEventBonus', 'cleavePercent'])
    shots = list(o.get('perfectShotDamage', [])) + [0] * 7
    for v in shots[:7 if late else 5]:
        w.u16(v)
    for key in ('flatDamage', 'flatDamageBase', 'flatDamageWheel', 'weaponAttack', 'weaponFlatModifier',
                'weaponDamage'):
        w.u16(o.get(key, 0))
    w.u8(o.get('weaponSkillType', 0)).u16(o.get('weaponSkillLevel', 0)).u16(o.get('weaponSkillModifier', 0))
    w.u8(o.get('weaponElement', 0))
    _double(w, o.get('weaponElementDamage', 0))
    w.u8(o.get('weaponElementType', 0))
    accuracy = o.get('weaponAccuracy', [])
    w.u8(len(accuracy))
    for a in accuracy:
        w.u8(a.get('range', 0))
        _double(w, a.get('chance', 0))
    if late:
        _double(w, o.get('damagePowerfulFoes', 0))
        targets = o.get('damageSpecificTargets', [])
        w.u16(len(targets))
        for t in targets:
            w.string(t.get('name', ''))
            _double(w, t.get('value', 0))
        _element_values(w, o.get('damageElements', []))
        _doubles(w, o, ['offensiveRuneDamage', 'autoAttackDamage'])
        _element_values(w, o.get('critDamageElements', []))
        _doubles(w, o, ['critDamageOffensiveRunes', 'critDamageAutoAttack'])
        for key in ('lifeGainHit', 'manaGainHit', 'lifeGainKill', 'manaGainKill'):
            w.u16(o.get(key, 0))
        for key in ('extraDamageSkills', 'extraDamageSpells', 'extraHealingSpells'):
            _skill_bonuses(w, o.get(key, []))
    if ctx.client >= 1521:
        _doubles(w, o, ['damageHighHp', 'damageLowHp', 'armorPenetration'])
        _element_values(w, o.get('elementalPierce', []))


def _page_defence(ctx, w, f):
    """defence: {key: value}; resistances: [{"tag", "element", "value"}]
    (element and value only with tag 4)."""
    d = f.get('defence', {})
    _doubles(w, d, ['dodgeTotal', 'dodgeBase', 'dodgeBonus'])
    _double(w, -99.99)
    _double(w, d.get('dodgeWheel', 0))
    w.u32(d.get('magicShieldCapacity', 0)).u16(d.get('magicShieldCapacityFlat', 0))
    _double(w, d.get('magicShieldCapacityPercent', 0))
    w.u16(d.get('reflectPhysical', 0)).u16(d.get('armor', 0))
    if 130 in ctx.features:
        w.u16(0xEEEE)
    w.u16(d.get('defense', 0)).u16(d.get('defenseEquipment', 0)).u8(d.get('defenseSkillType', 0))
    w.u16(d.get('shieldingSkill', 0)).u16(d.get('defenseWheel', 0)).u16(0xEEEE)
    _doubles(w, d, ['mitigation', 'mitigationBase', 'mitigationEquipment', 'mitigationShield', 'mitigationWheel',
                    'mitigationCombatTactics'])
    entries = d.get('resistances', [])
    w.u8(len(entries))
    for e in entries:
        tag = e.get('tag', 4)
        w.u8(tag)
        if tag == 4:
            w.u8(e.get('element', 0))
            _double(w, e.get('value', 0))


def _page_misc(ctx, w, f):
    """misc: {key: value}; concoctions and activeFoods [{"id", "duration"}];
    the three augment lists [{"spellId", "type", "value"}]."""
    m = f.get('misc', {})
    _doubles(w, m, ['momentumTotal', 'momentumBase', 'momentumBonus', 'momentumWheel'])
    _double(w, -99.99)
    _doubles(w, m, ['dodgeTotal', 'dodgeBase', 'dodgeBonus', 'dodgeWheel', 'damageReflectionTotal',
                    'damageReflectionBase', 'damageReflectionBonus'])
    w.u8(m.get('haveBlesses', 0)).u8(m.get('totalBlesses', 0))
    for key in ('concoctions', 'activeFoods'):
        entries = m.get(key, [])
        w.u8(len(entries))
        for e in entries:
            w.u16(e.get('id', 0)).u8(0xEE).u8(0xEE).u32(e.get('duration', 0))
    for key in ('weaponProficiencyAugments', 'wheelAugments', 'equippedAugments'):
        entries = m.get(key, [])
        w.u8(len(entries))
        for e in entries:
            w.u16(e.get('spellId', 0)).u8(e.get('type', 0))
            _double(w, e.get('value', 0))


PAGES = {
    0: _page_base, 1: _page_general, 2: _page_combat, 3: _page_deaths, 4: _page_kills, 6: _page_items,
    7: _page_appearances, 8: _page_store, 9: _page_inspection, 10: _page_badges, 11: _page_titles,
    13: _page_offence, 14: _page_defence, 15: _page_misc,
}


def cyclopedia_character(ctx, page=0, error=0, **fields):
    """0xDA: the page, the error code, and (error 0, a page with a body) its
    fields; "trailing" bytes follow as given (for pages without a body)."""
    w = Writer().u8(0xDA).u8(page).u8(error)
    if error == 0 and page in PAGES:
        PAGES[page](ctx, w, fields)
    w.raw(bytes(fields.get('trailing', [])))
    return w.bytes()


# -- houses ------------------------------------------------------------------

def house_auction_message(ctx, houseId=0, kind=0, extra=None, result=0, **_):
    """0xC3; "extra": a byte sent before the result (the client skips it
    for kind 1 when exactly two bytes are left)."""
    w = Writer().u8(0xC3).u32(houseId).u8(kind)
    if extra is not None:
        w.u8(extra)
    return w.u8(result).bytes()


def houses_info(ctx, playerHouseId=0, accountHouseCount=0, maxHousesPerAccount=0, highlightedHouseId=0,
                allHouseIds=(), **_):
    w = Writer().u8(0xC6).u32(playerHouseId).u8(0xEE).u8(accountHouseCount).u8(0xEE).u8(maxHousesPerAccount)
    w.u8(0xEE).u8(0xEE).u8(0xEE).u32(highlightedHouseId).u16(len(allHouseIds))
    for house in allHouseIds:
        w.u32(house)
    return w.bytes()


def _house(w, h):
    state = h.get('state', 0)
    w.u32(h.get('houseId', 0)).u8(0xEE).u8(state)
    if state == 0:
        bid_name = h.get('bidName', '')
        highest = h.get('isHighestBidder', 0)
        w.string(bid_name).u8(highest).u8(h.get('selfCanBid', 0))
        if bid_name:
            w.u32(h.get('bidEnd', 0)).u64(h.get('highestBid', 0))
            if highest:
                w.u64(h.get('bidHolderLimit', 0))
        return
    if state not in (2, 3, 4):
        w.raw(bytes(h.get('body', [])))  # a layout the client does not know
        return
    w.string(h.get('owner', '')).u32(h.get('paidUntil', 0))
    if state == 2:
        flag = h.get('flag', 0)
        w.u8(flag)
        if flag:
            w.u8(0xEE).u8(0xEE)
    elif state == 3:
        cancel = h.get('cancel', 0)
        w.u8(cancel)
        if cancel:
            w.u8(0xEE).u8(0xEE)
        w.u32(h.get('time', 0)).string(h.get('transferPlayer', '')).u8(0xEE).u64(h.get('transferValue', 0))
        owner = h.get('hasTransferOwner', 0)
        w.u8(owner)
        if owner:
            w.u8(h.get('canAcceptTransfer', 0)).u8(h.get('rejectTransferError', 0))
        if cancel:
            w.u8(h.get('cancelTransferError', 0))
    else:
        flag = h.get('flag', 0)
        w.u8(flag)
        if flag:
            w.u8(0xEE).u8(0xEE).u32(h.get('time', 0)).u8(0xEE)
        else:
            w.u32(h.get('time', 0))


def house_list(ctx, houses=(), **_):
    """0xC7: houses [{"houseId", "state", and the state's fields}]; a state
    the client does not know sends its "body" bytes as given."""
    w = Writer().u8(0xC7).u16(len(houses))
    for h in houses:
        _house(w, h)
    return w.bytes()


# -- highscores and team finder ----------------------------------------------

def highscores(ctx, empty=0, serverName='', world='', worldType=0, battlEye=0, vocationCount=None,
               vocations=(), categories=(), page=0, pageCount=0, entries=(), timestamp=0, **_):
    """0xB1: vocations [[u32, text]] is the whole first list, its first entry
    included (the client drops it); "vocationCount" overrides its count.
    entries: eight fields each."""
    if ctx.client < 1310:
        raise ValueError('0xB1 is the rule violation lock below client version 1310')
    w = Writer().u8(0xB1).u8(empty)
    if empty:
        return w.bytes()
    w.u8(0xEE).string(serverName).string(world).u8(worldType).u8(battlEye)
    vocations = list(vocations) or [[0xFFFFFFFF, 'All']]
    w.u8(len(vocations) if vocationCount is None else vocationCount)
    for number, text in vocations:
        w.u32(number).string(text)
    w.u32(0xEEEEEEEE).u8(len(categories))
    for number, text in categories:
        w.u8(number).string(text)
    w.u8(0xEE).u16(page).u16(pageCount).u8(len(entries))
    for rank, name, title, vocation, world_name, level, own, points in entries:
        w.u32(rank).string(name).string(title).u8(vocation).string(world_name).u16(level).u8(own).u64(points)
    return w.u8(0xEE).u8(0xEE).u8(0xEE).u32(timestamp).bytes()


def _listing(w, l):
    w.u16(l.get('a', 0)).u16(l.get('b', 0)).u8(l.get('c', 0)).u16(l.get('d', 0)).u16(l.get('e', 0))
    kind = l.get('type', 0)
    w.u32(l.get('f', 0)).u8(kind)
    if kind == 1:
        w.u16(l.get('g', 0))
    elif kind == 2:
        w.u16(l.get('h', 0)).u16(l.get('i', 0))
    elif kind == 3:
        w.u16(l.get('j', 0))


def team_finder_leader(ctx, first=0, listing=None, members=(), **_):
    """0x2C: first byte 1 alone; otherwise the listing {"a".."j", "type"}
    and members [[u32, text, u16, u8, u8]]."""
    w = Writer().u8(0x2C).u8(first)
    if first == 1:
        return w.bytes()
    _listing(w, listing or {})
    w.u16(len(members))
    for id_, text, value, a, b in members:
        w.u32(id_).string(text).u16(value).u8(a).u8(b)
    return w.bytes()


def team_finder_list(ctx, listings=(), **_):
    """0x2D: listings [{"id", "text", listing fields, "last"}]"""
    w = Writer().u8(0x2D).u8(0xEE).u16(len(listings))
    for l in listings:
        w.u32(l.get('id', 0)).string(l.get('text', ''))
        _listing(w, l)
        w.u8(l.get('last', 0))
    return w.bytes()


ENCODERS = {
    'cyclopedia_character': cyclopedia_character,
    'house_auction_message': house_auction_message,
    'houses_info': houses_info,
    'house_list': house_list,
    'highscores': highscores,
    'team_finder_leader': team_finder_leader,
    'team_finder_list': team_finder_list,
}
