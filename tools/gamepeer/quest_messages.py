"""Encoders of the quest, tracker, VIP and bestiary messages, the bosstiary
and boss cooldowns, the task board and the soulseals, written from the
message tables. Each starts with its opcode; absent fields are 0 or empty.
A list may carry a "count" that is sent in place of its length, so a test
can announce more entries than the body holds."""
from .player_messages import decimal
from .reader import Writer
from .records import creatures
from .records import items as item_records


def _count(lst, count):
    return len(lst) if count is None else count


# -- quests and trackers -------------------------------------------------------

def quest_tracker(ctx, kind=0, A=0, B=0, S1='', S2='', S3='', R=0, entries=(), count=None, **_):
    """kind 0: one entry (A, B, S1 from 1410); kind 1: R, then entries
    [{"A", "B", "S1", "S2", "S3"}], B before A; another kind is the byte alone."""
    wide = ctx.client >= 1410
    w = Writer().u8(0xD0).u8(kind)
    if kind == 0:
        if wide:
            w.u16(A)
        w.u16(B)
        if wide:
            w.string(S1)
        w.string(S2).string(S3)
    elif kind == 1:
        w.u8(R).u8(_count(entries, count))
        for e in entries:
            w.u16(e.get('B', 0))
            if wide:
                w.u16(e.get('A', 0))
            w.string(e.get('S1', '')).string(e.get('S2', '')).string(e.get('S3', ''))
    return w.bytes()


def kill_tracker(ctx, name='', outfit=None, items=(), count=None, **_):
    """outfit: a look without its mount part; items: item records."""
    w = Writer().u8(0xD1).string(name)
    creatures.outfit(ctx, w, outfit or {}, False)
    w.u8(_count(items, count))
    for item in items:
        item_records.item(ctx, w, item)
    return w.bytes()


def quest_log(ctx, quests=(), count=None, **_):
    """quests: [{"id", "name", "completed"}]"""
    w = Writer().u8(0xF0).u16(_count(quests, count))
    for q in quests:
        w.u16(q.get('id', 0)).string(q.get('name', '')).u8(q.get('completed', 0))
    return w.bytes()


def quest_line(ctx, questId=0, missions=(), count=None, **_):
    """missions: [{"id" (from 1200), "name", "description"}]"""
    w = Writer().u8(0xF1).u16(questId).u8(_count(missions, count))
    for m in missions:
        if ctx.client >= 1200:
            w.u16(m.get('id', 0))
        w.string(m.get('name', '')).string(m.get('description', ''))
    return w.bytes()


# -- VIP list ----------------------------------------------------------------

def vip_add(ctx, id=0, name='', description='', iconId=0, notify=0, status=0, groups=(), **_):
    w = Writer().u8(0xD2).u32(id).string(name)
    if 52 in ctx.features:
        w.string(description).u32(iconId).u8(notify)
    w.u8(status)
    if 96 in ctx.features:
        w.u8(len(groups))
        for g in groups:
            w.u8(g)
    return w.bytes()


def vip_state(ctx, id=0, status=0, **_):
    w = Writer().u8(0xD3).u32(id)
    if 35 in ctx.features:
        w.u8(status)
    return w.bytes()


def vip_group_data(ctx, id=0, groups=(), groupsLeft=0, **_):
    """With feature 96 the groups [{"id", "name", "editable"}] and a byte;
    without it a VIP id."""
    w = Writer().u8(0xD4)
    if 96 not in ctx.features:
        return w.u32(id).bytes()
    w.u8(len(groups))
    for g in groups:
        w.u8(g.get('id', 0)).string(g.get('name', '')).u8(g.get('editable', 0))
    return w.u8(groupsLeft).bytes()


# -- bestiary ----------------------------------------------------------------

def bestiary_races(ctx, races=(), count=None, **_):
    """races: [{"class", "count", "unlocked"}]"""
    w = Writer().u8(0xD5).u16(_count(races, count))
    for r in races:
        w.string(r.get('class', '')).u16(r.get('count', 0)).u16(r.get('unlocked', 0))
    return w.bytes()


def bestiary_overview(ctx, name='', monsters=(), value=0, count=None, **_):
    """monsters: [{"id", "level", "occurrence", "bonus"}]; the occurrence only
    for a level not 0, the bonus and the trailing value from 1340."""
    animus = ctx.client >= 1340
    w = Writer().u8(0xD6).string(name).u16(_count(monsters, count))
    for m in monsters:
        w.u16(m.get('id', 0)).u8(m.get('level', 0))
        if m.get('level', 0):
            w.u8(m.get('occurrence', 0))
        if animus:
            w.u16(m.get('bonus', 0))
    if animus:
        w.u16(value)
    return w.bytes()


def bestiary_monster_data(ctx, id=0, bestClass='', level=0, animusBonus=0, animusPoints=0, killCounter=0,
                          thirdDifficulty=0, secondUnlock=0, lastProgressKillCount=0, difficulty=0, occurrence=0,
                          loot=(), charmValue=0, attackMode=0, dropped=0, maxHealth=0, experience=0, speed=0,
                          armor=0, mitigation=0.0, combat=(), location='', trailing=None, **_):
    """loot: [{"itemId", "difficulty", "specialEvent", "name", "amount"}];
    combat: [[element, value]]; an empty location sends the u16 0;
    trailing (below 1410, level above 3): [flag, byte, u32] or [0, byte]."""
    client = ctx.client
    w = Writer().u8(0xD7).u16(id).string(bestClass).u8(level)
    if client >= 1340:
        w.u16(animusBonus).u16(animusPoints)
    w.u32(killCounter).u16(thirdDifficulty).u16(secondUnlock).u16(lastProgressKillCount)
    w.u8(difficulty).u8(occurrence).u8(len(loot))
    for l in loot:
        w.u16(l.get('itemId', 0)).u8(l.get('difficulty', 0)).u8(l.get('specialEvent', 0))
        if l.get('itemId', 0):
            w.string(l.get('name', '')).u8(l.get('amount', 0))
    if level > 1:
        w.u16(charmValue).u8(attackMode).u8(dropped).u32(maxHealth).u32(experience).u16(speed).u16(armor)
        decimal(w, mitigation, 2)
    if level > 2:
        w.u8(len(combat))
        for element, value in combat:
            w.u8(element).u16(value)
        if location:
            w.u16(1).string(location)
        else:
            w.u16(0)
    if client < 1410 and level > 3:
        t = trailing or [0, 0]
        w.u8(t[0])
        if t[0]:
            w.u8(t[1]).u32(t[2])
        else:
            w.u8(t[1])
    return w.bytes()


def bestiary_charms_data(ctx, points=0, resetCost=0, charms=(), slots=0, finished=(), finishedCount=None, **_):
    """charms: [{"id", "name", "description", "dropped", "unlockPrice",
    "unlocked", "assigned", "raceId", "removeRuneCost", "tier"}]; below 1410
    the points and the old charm form, from 1410 the reset cost and tiers."""
    current = ctx.client >= 1410
    w = Writer().u8(0xD8)
    if current:
        w.u64(resetCost)
    else:
        w.u32(points)
    w.u8(len(charms))
    for c in charms:
        w.u8(c.get('id', 0))
        unlocked = c.get('unlocked', 0)
        if not current:
            w.string(c.get('name', '')).string(c.get('description', '')).u8(c.get('dropped', 0))
            w.u16(c.get('unlockPrice', 0)).u8(unlocked)
            if unlocked == 1:
                w.u8(c.get('assigned', 0))
                if c.get('assigned', 0):
                    w.u16(c.get('raceId', 0)).u32(c.get('removeRuneCost', 0))
            else:
                w.u8(c.get('dropped', 0))
        else:
            w.u8(c.get('tier', 0)).u8(unlocked)
            if unlocked == 1:
                w.u16(c.get('raceId', 0)).u32(c.get('removeRuneCost', 0))
    w.u8(slots).u16(_count(finished, finishedCount))
    for f in finished:
        (w.u32 if current else w.u16)(f)
    return w.bytes()


# -- bosstiary ---------------------------------------------------------------

def _slot(w, data):
    d = data or {}
    w.u8(d.get('bossRace', 0)).u32(d.get('killCount', 0)).u16(d.get('lootBonus', 0)).u8(d.get('killBonus', 0))
    w.u8(d.get('bossRaceRepeat', 0)).u32(d.get('removePrice', 0)).u8(d.get('inactive', 0))


def ignored_word_block(ctx, words=(), **_):
    w = Writer().u8(0x61)
    for i in range(18):
        w.u16(words[i] if i < len(words) else 0)
    return w.bytes()


def bosstiary_slots(ctx, playerPoints=0, totalPointsNextBonus=0, currentBonus=0, nextBonus=0, slots=(),
                    bossesUnlocked=0, bosses=(), count=None, **_):
    """slots: three [{"unlocked", "bossId", "data"}] (one, two, today); a
    slot's data is sent only when its flag and id are both set; bosses:
    [{"bossId", "bossRace"}], sent only with bossesUnlocked."""
    w = Writer().u8(0x62).u32(playerPoints).u32(totalPointsNextBonus).u16(currentBonus).u16(nextBonus)
    for i in range(3):
        s = slots[i] if i < len(slots) else {}
        w.u8(s.get('unlocked', 0)).u32(s.get('bossId', 0))
        if s.get('unlocked', 0) and s.get('bossId', 0):
            _slot(w, s.get('data'))
    w.u8(bossesUnlocked)
    if bossesUnlocked:
        w.u16(_count(bosses, count))
        for b in bosses:
            w.u32(b.get('bossId', 0)).u8(b.get('bossRace', 0))
    return w.bytes()


def boss_cooldown(ctx, cooldowns=(), count=None, **_):
    """cooldowns: [{"bossRaceId", "cooldownTime"}]"""
    w = Writer().u8(0xBD).u16(_count(cooldowns, count))
    for c in cooldowns:
        w.u32(c.get('bossRaceId', 0)).u64(c.get('cooldownTime', 0))
    return w.bytes()


# -- task board and soulseals --------------------------------------------------

def _bounty(w, tasks=(), rerollPoints=0, claimDaily=0, difficulty=0, paths=(), preferred=(), **_):
    w.u8(len(tasks))
    for t in tasks:
        w.u8(t.get('taskIndex', 0)).u16(t.get('raceId', 0)).u16(t.get('totalKills', 0)).u32(t.get('rewardXp', 0))
        w.u8(t.get('rewardPoints', 0)).u16(t.get('currentKills', 0)).u8(t.get('state', 0)).u8(t.get('rarity', 0))
    w.u8(rerollPoints).u8(claimDaily).u8(difficulty)
    for i in range(4):
        p = paths[i] if i < len(paths) else {}
        w.u8(p.get('level', 0)).u8(p.get('unused', 0)).u8(p.get('active', 0)).u16(p.get('upgradeCost', 0))
    w.u8(len(preferred))
    for p in preferred:
        w.u8(p.get('slot', 0)).u16(p.get('preferred', 0)).u16(p.get('unwanted', 0))


def _weekly(w, anyTotal=0, anyCurrent=0, kills=(), deliveries=(), summary=None, **_):
    w.u16(anyTotal).u16(anyCurrent).u8(len(kills))
    for k in kills:
        w.u16(k.get('raceId', 0)).u16(k.get('total', 0)).u16(k.get('current', 0))
    w.u8(len(deliveries))
    for d in deliveries:
        w.u8(d.get('slotIndex', 0)).u16(d.get('itemId', 0)).u8(d.get('unused1', 0)).u8(d.get('unused2', 0))
        w.u32(d.get('total', 0)).u32(d.get('current', 0)).u8(d.get('claimed', 0))
    s = summary or {}
    w.u8(s.get('difficulty', 0)).u32(s.get('maxExperience', 0)).u32(s.get('maxDeliveryExperience', 0))
    w.u8(s.get('completedKillTasks', 0)).u8(s.get('completedDeliveryTasks', 0)).u8(s.get('finished', 0))
    w.u8(s.get('unlockedDifficulty', 0)).u32(s.get('endTime', 0)).u8(s.get('extraSlot', 0))
    w.u32(s.get('pointsEarned', 0)).u32(s.get('soulsealsEarned', 0))


def _shop(w, offers=(), **_):
    w.u8(len(offers))
    for o in offers:
        kind = o.get('type', 0)
        w.u8(kind)
        if kind == 4:
            w.u16(o.get('purchaseCount', 0)).u32(o.get('price', 0)).u8(o.get('state', 0))
            continue
        w.string(o.get('title', '')).string(o.get('description', '')).u32(o.get('value', 0))
        if kind == 2:
            w.u8(o.get('addons', 0))
        elif kind == 3:
            w.u32(o.get('unused', 0))
        w.u32(o.get('price', 0)).u8(o.get('state', 0))


def task_board(ctx, kind=0, **fields):
    """kind 0 bounty (tasks, rerollPoints, claimDaily, difficulty, four paths,
    preferred), 1 weekly (anyTotal, anyCurrent, kills, deliveries, summary),
    2 shop (offers); another kind is the byte alone."""
    w = Writer().u8(0x5B).u8(kind)
    if kind == 0:
        _bounty(w, **fields)
    elif kind == 1:
        _weekly(w, **fields)
    elif kind == 2:
        _shop(w, **fields)
    return w.bytes()


def soulseals(ctx, raceIds=(), count=None, pairs=(), groups=(), **_):
    """With feature 134 the done race ids; without it the layout the client
    drops: pairs [[u16, u8]], groups [[u8, u8, u16, u16, u16, u16]]."""
    w = Writer().u8(0xBA)
    if 134 in ctx.features:
        w.u16(_count(raceIds, count))
        for r in raceIds:
            w.u16(r)
        return w.bytes()
    w.u16(len(pairs))
    for a, b in pairs:
        w.u16(a).u8(b)
    w.u8(len(groups))
    for g in groups:
        w.u8(g[0]).u8(g[1]).u16(g[2]).u16(g[3]).u16(g[4]).u16(g[5])
    return w.bytes()


ENCODERS = {
    'quest_tracker': quest_tracker,
    'kill_tracker': kill_tracker,
    'quest_log': quest_log,
    'quest_line': quest_line,
    'vip_add': vip_add,
    'vip_state': vip_state,
    'vip_group_data': vip_group_data,
    'bestiary_races': bestiary_races,
    'bestiary_overview': bestiary_overview,
    'bestiary_monster_data': bestiary_monster_data,
    'bestiary_charms_data': bestiary_charms_data,
    'ignored_word_block': ignored_word_block,
    'bosstiary_slots': bosstiary_slots,
    'boss_cooldown': boss_cooldown,
    'task_board': task_board,
    'soulseals': soulseals,
}
