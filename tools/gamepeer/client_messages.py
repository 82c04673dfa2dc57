"""Decoders of the client's messages (after the login), by opcode. Each gives
the builder's name and a dict of its fields; an opcode without a decoder is
reported as "unknown". Every message gives its bytes as "hex". A decoder may name another builder of
the same opcode by a "builder" key."""
from . import talkmodes
from .reader import Reader

WALKS = {0x65: 'north', 0x66: 'east', 0x67: 'south', 0x68: 'west'}
WALK_NAMES = {'sendWalk' + d.capitalize(): d for d in WALKS.values()}
# The wire codes of the steps of a path.
STEP_CODES = {3: 'N', 1: 'E', 7: 'S', 5: 'W', 2: 'NE', 8: 'SE', 6: 'SW', 4: 'NW', 0: 'none'}


def has(ctx, feature):
    return feature in ctx.features


def position(r):
    return [r.u16(), r.u16(), r.u8()]


def count(ctx, r, feature):
    return r.u16() if has(ctx, feature) else r.u8()


def path(ctx, r):
    n = r.u8()
    return {'steps': [STEP_CODES.get(r.u8(), 'bad') for _ in range(n)]}


def thing_at(ctx, r):
    return {'position': position(r), 'thingId': r.u16(), 'stackPos': r.u8()}


def none(ctx, r):
    return {}


def fields(*layout):
    """A decoder of plain fields in order: (name, kind) with kind one of
    u8 u16 u32 u64 string position."""
    def decode(ctx, r):
        out = {}
        for name, kind in layout:
            out[name] = position(r) if kind == 'position' else getattr(r, kind)()
        return out
    return decode


def refresh_or_exiva(ctx, r):
    # One opcode for two messages: a refresh is its container id alone.
    if r.left() == 1:
        return {'containerId': r.u8()}
    out = {'builder': 'sendExivaOptions', 'flags': [r.u8() for _ in range(6)]}
    for name in ('allowedPlayers', 'allowedGuilds', 'blockedPlayers', 'blockedGuilds'):
        out[name] = [r.string() for _ in range(r.u16())]
    return out


def walk(direction):
    return lambda ctx, r: {'direction': direction}


def equip(ctx, r):
    item = r.u16()
    # The tier form and the u8 count form have the same layout.
    if has(ctx, 104) and r.left() == 1:
        return {'builder': 'sendEquipItemWithTier', 'itemId': item, 'tier': r.u8()}
    return {'itemId': item, 'count': count(ctx, r, 104)}


def move(ctx, r):
    return {'from': position(r), 'thingId': r.u16(), 'stackPos': r.u8(), 'to': position(r),
            'count': count(ctx, r, 104)}


def use_with(ctx, r):
    return {'from': position(r), 'itemId': r.u16(), 'fromStackPos': r.u8(), 'to': position(r),
            'toThingId': r.u16(), 'toStackPos': r.u8()}


def seek(ctx, r):
    out = {'containerId': r.u8(), 'index': r.u16()}
    if has(ctx, 113):
        out['flag'] = r.u8()
    return out


def inspection(ctx, r):
    kind = r.u8()
    if kind == 0:
        return {'builder': 'sendInspectionNormalObject', 'position': position(r)}
    return {'builder': 'sendInspectionObject', 'type': kind, 'itemId': r.u16(), 'value': r.u8()}


def buy(ctx, r):
    return {'itemId': r.u16(), 'subType': r.u8(), 'amount': count(ctx, r, 39), 'first': r.u8(), 'second': r.u8()}


def sell(ctx, r):
    return {'itemId': r.u16(), 'subType': r.u8(), 'amount': count(ctx, r, 39), 'flag': r.u8()}


def fight_modes(ctx, r):
    out = {}
    if not has(ctx, 136):
        out['fightMode'] = r.u8()
    out['chaseMode'] = r.u8()
    out['safeFight'] = r.u8()
    if has(ctx, 136) or has(ctx, 50):
        out['pvpMode'] = r.u8()
    return out


def target(ctx, r):
    out = {'creatureId': r.u32()}
    if has(ctx, 32):
        out['targetSequence'] = r.u32()
    return out


def _two_strings(r):
    probe = Reader(r.data, r.pos)
    try:
        probe.string()
        probe.string()
    except Exception:
        return False
    return probe.left() == 0


def talk(ctx, r):
    code = r.u8()
    mode = talkmodes.mode_of(ctx.client, code)
    out = {'code': code, 'mode': mode}
    if mode == 255 and _two_strings(r):
        # A mode without a code: only the layout tells a receiver is there.
        out['receiver'] = r.string()
    elif mode in (5, 15, 48):
        out['receiver'] = r.string()
    elif mode in (6, 7, 8, 13):
        out['channelId'] = r.u16()
    out['message'] = r.string()
    return out


def share_experience(ctx, r):
    out = {'active': r.u8()}
    if ctx.client < 910:
        out['zero'] = r.u8()
    return out


def party_analyzer(ctx, r):
    out = {'action': r.u8()}
    if out['action'] == 3:
        n = r.u16()
        out['count'] = n
        out['prices'] = [[r.u16(), r.u64()] for _ in range(n)]
    return out


def edit_vip(ctx, r):
    out = {'playerId': r.u32(), 'description': r.string(), 'iconId': r.u32(), 'notify': r.u8()}
    if has(ctx, 96):
        n = r.u8()
        out['groups'] = [r.u8() for _ in range(n)]
    return out


def edit_vip_groups(ctx, r):
    action = r.u8()
    out = {'action': action}
    if action in (2, 3):
        out['groupId'] = r.u8()
    if action in (1, 2):
        out['name'] = r.string()
    return out


def change_outfit(ctx, r):
    v = ctx.client
    out = {}
    if v >= 1281:
        out['zero'] = r.u8()
    out['lookType'] = r.u16() if has(ctx, 42) else r.u8()
    out['colors'] = [r.u8() for _ in range(4)]
    if has(ctx, 44):
        out['addons'] = r.u8()
    if has(ctx, 12):
        out['mount'] = r.u16()
        if v >= 1281:
            out['mountColors'] = [r.u8() for _ in range(4)]
    if v >= 1334:
        out['mounted'] = r.u8()
    if has(ctx, 123):
        out['familiar'] = r.u16()
    if v >= 1281:
        out['randomizeMount'] = r.u8()
    if has(ctx, 118):
        out['wings'], out['aura'], out['effect'] = r.u16(), r.u16(), r.u16()
        out['shader'] = r.string()
    return out


def tracker_quest_log(ctx, r):
    n = r.u8()
    out = {'count': n, 'questIds': [r.u16() for _ in range(n)]}
    if ctx.client >= 1410:
        out['values'] = [r.u8(), r.u8(), r.u8()]
    return out


def bug_report(ctx, r):
    out = {}
    # The client's protocol version is its client version in our sessions.
    if ctx.client > 1000:
        out['category'] = r.u8()
    out['comment'] = r.string()
    return out


# opcode: (builder, decoder of the Reader after the opcode -> dict)
DECODERS = {
    0x64: ('sendAutoWalk', path),
    0x39: ('sendAppendKeyboardWalk', path),
    0x69: ('sendStop', none),
    0x6A: ('sendWalkNorthEast', none), 0x6B: ('sendWalkSouthEast', none),
    0x6C: ('sendWalkSouthWest', none), 0x6D: ('sendWalkNorthWest', none),
    0x6E: ('sendTutorialChangeVocation', fields(('value', 'u8'))),
    0x6F: ('sendTurnNorth', none), 0x70: ('sendTurnEast', none),
    0x71: ('sendTurnSouth', none), 0x72: ('sendTurnWest', none),
    0x73: ('sendGmTeleport', fields(('position', 'position'))),
    0x74: ('sendStartOfflineTraining', fields(('value', 'u8'))),
    0x33: ('sendChangeMapAwareRange', fields(('first', 'u8'), ('second', 'u8'))),
    0x77: ('sendEquipItem', equip),
    0x78: ('sendMove', move),
    0x82: ('sendUseItem', fields(('position', 'position'), ('itemId', 'u16'), ('stackPos', 'u8'), ('index', 'u8'))),
    0x83: ('sendUseItemWith', use_with),
    0x84: ('sendUseOnCreature', fields(('position', 'position'), ('itemId', 'u16'), ('stackPos', 'u8'),
                                       ('creatureId', 'u32'))),
    0x85: ('sendRotateItem', thing_at),
    0x87: ('sendCloseContainer', fields(('containerId', 'u8'))),
    0x88: ('sendOpenParentContainer', fields(('containerId', 'u8'))),
    0x89: ('sendEditText', fields(('windowId', 'u32'), ('text', 'string'))),
    0x8A: ('sendEditList', fields(('listValue', 'u8'), ('windowId', 'u32'), ('text', 'string'))),
    0x8B: ('sendWrapItem', thing_at),
    0x8C: ('sendLook', thing_at),
    0x8D: ('sendLookCreature', fields(('creatureId', 'u32'))),
    0xCA: ('sendRefreshContainer', refresh_or_exiva),
    0xCB: ('sendBrowseField', fields(('position', 'position'))),
    0xCC: ('sendSeekInContainer', seek),
    0xCD: ('sendInspectionObject', inspection),
    0xF3: ('sendRequestItemInfo', fields(('subType', 'u8'), ('itemId', 'u16'), ('index', 'u8'))),
    0x79: ('sendInspectNpcTrade', lambda ctx, r: {'itemId': r.u16(), 'count': count(ctx, r, 104)}),
    0x7A: ('sendBuyItem', buy),
    0x7B: ('sendSellItem', sell),
    0x7C: ('sendCloseNpcTrade', none),
    0x7D: ('sendRequestTrade', fields(('position', 'position'), ('itemId', 'u16'), ('stackPos', 'u8'),
                                      ('creatureId', 'u32'))),
    0x7E: ('sendInspectTrade', fields(('first', 'u8'), ('second', 'u8'))),
    0x7F: ('sendAcceptTrade', none),
    0x80: ('sendRejectTrade', none),
    0xA0: ('sendChangeFightModes', fight_modes),
    0xA1: ('sendAttack', target),
    0xA2: ('sendFollow', target),
    0xBA: ('sendSoulsealFightAction', fields(('value', 'u16'))),
    0xBE: ('sendCancelAttackAndFollow', none),
    0x96: ('sendTalk', talk),
    0x97: ('sendRequestChannels', none),
    0x98: ('sendJoinChannel', fields(('channelId', 'u16'))),
    0x99: ('sendLeaveChannel', fields(('channelId', 'u16'))),
    0x9A: ('sendOpenPrivateChannel', fields(('receiver', 'string'))),
    0x9B: ('sendOpenRuleViolation', fields(('name', 'string'))),
    0x9C: ('sendCloseRuleViolation', fields(('name', 'string'))),
    0x9D: ('sendCancelRuleViolation', none),
    0x9E: ('sendCloseNpcChannel', none),
    0xAA: ('sendOpenOwnChannel', none),
    0xAB: ('sendInviteToOwnChannel', fields(('name', 'string'))),
    0xAC: ('sendExcludeFromOwnChannel', fields(('name', 'string'))),
    0x38: ('sendTyping', fields(('typing', 'u8'))),
    0xA3: ('sendInviteToParty', fields(('creatureId', 'u32'))),
    0xA4: ('sendJoinParty', fields(('creatureId', 'u32'))),
    0xA5: ('sendRevokeInvitation', fields(('creatureId', 'u32'))),
    0xA6: ('sendPassLeadership', fields(('creatureId', 'u32'))),
    0xA7: ('sendLeaveParty', none),
    0xA8: ('sendShareExperience', share_experience),
    0x2B: ('sendPartyAnalyzerAction', party_analyzer),
    0xDC: ('sendAddVip', fields(('name', 'string'))),
    0xDD: ('sendRemoveVip', fields(('playerId', 'u32'))),
    0xDE: ('sendEditVip', edit_vip),
    0xDF: ('sendEditVipGroups', edit_vip_groups),
    0xD2: ('sendRequestOutfit', none),
    0xD3: ('sendChangeOutfit', change_outfit),
    0xD4: ('sendMountStatus', fields(('mounted', 'u8'))),
    0xCF: ('sendRequestBless', none),
    0xD0: ('sendRequestTrackerQuestLog', tracker_quest_log),
    0xE6: ('sendBugReport', bug_report),
    0xE8: ('sendDebugReport', fields(('a', 'string'), ('b', 'string'), ('c', 'string'), ('d', 'string'))),
    0xF0: ('sendRequestQuestLog', none),
    0xF1: ('sendRequestQuestLine', fields(('questId', 'u16'))),
    0xF9: ('sendAnswerModalDialog', fields(('dialogId', 'u32'), ('button', 'u8'), ('choice', 'u8'))),
}
DECODERS.update({opcode: ('sendWalk' + d.capitalize(), walk(d)) for opcode, d in WALKS.items()})

# Connection and keep-alive, and the scripts' own traffic.
DECODERS.update({
    0x0F: ('sendEnterGame', none),
    0x14: ('sendLogout', none),
    0x1D: ('sendPing', none),
    0x1E: ('sendPingBack', none),
    0x32: ('sendExtendedOpcode', fields(('opcode', 'u8'), ('data', 'string'))),
})


def open_store(ctx, r):
    if not has(ctx, 75):
        return {}
    return {'serviceType': r.u8(), 'category': r.string()}


def store_request(ctx, r):
    kind = r.u8()
    names = {0: 'sendRequestStoreHome', 1: 'sendRequestStorePremiumBoost', 2: 'sendRequestStoreOffers',
             3: 'sendRequestUsefulThings', 4: 'sendRequestStoreOfferById', 5: 'sendRequestStoreSearch'}
    out = {'builder': names.get(kind, 'unknownStoreRequest'), 'kind': kind}
    if kind == 1:
        out['value'] = r.u8()
    elif kind == 2:
        out['category'], out['subCategory'] = r.string(), r.string()
        out['values'] = [r.u8(), r.u8()]
    elif kind == 3:
        out['value'] = r.u8()
    elif kind == 4:
        out['offerId'] = r.u32()
        out['values'] = [r.u8(), r.u8()]
    elif kind == 5:
        out['text'] = r.string()
        out['values'] = [r.u8(), r.u8()]
    return out


def buy_store_offer(ctx, r):
    out = {'offerId': r.u32(), 'action': r.u8()}
    if 1 <= out['action'] <= 5:
        out['name'] = r.string()
    if out['action'] in (3, 5):
        out['type'] = r.u8()
    if out['action'] == 5:
        out['location'] = r.string()
    return out


def transaction_history(ctx, r):
    if ctx.client > 1096:
        return {'page': r.u32(), 'entriesPerPage': r.u8()}
    return {'page': r.u16(), 'entriesPerPage': r.u32()}


def market_browse(ctx, r):
    if ctx.client < 1251:
        return {'browseId': r.u16()}
    out = {'browseType': r.u8()}
    # The item id is left out for 0, the tier for an item without classes.
    if r.left() >= 2:
        out['itemId'] = r.u16()
    if out['browseType'] == 3 and r.left() == 1:
        out['tier'] = r.u8()
    return out


def market_create(ctx, r):
    out = {'type': r.u8(), 'itemId': r.u16()}
    # amount u16, price u64, flag u8 follow: one byte more is the tier.
    if r.left() == 12:
        out['tier'] = r.u8()
    out.update({'amount': r.u16(), 'price': r.u64(), 'anonymous': r.u8()})
    return out


def bestiary_overview(ctx, r):
    out = {'kind': r.u8()}
    if out['kind'] == 0:
        out['className'] = r.string()
    else:
        n = r.u16()
        out['count'] = n
        out['raceIds'] = [r.u16() for _ in range(n)]
    return out


def character_info(ctx, r):
    out = {'playerId': r.u32(), 'infoType': r.u8()}
    if out['infoType'] in (3, 4):
        out['values'] = [r.u16(), r.u16()]
    return out


def house_auction(ctx, r):
    a = r.u8()
    out = {'action': a}
    if a == 0:
        out['text'] = r.string()
    elif a == 1:
        out['first'], out['bid'] = r.u32(), r.u64()
    elif a == 2:
        out['first'], out['second'] = r.u32(), r.u32()
    elif a == 3:
        out['first'], out['second'], out['text'], out['bid'] = r.u32(), r.u32(), r.string(), r.u64()
    elif 4 <= a <= 7:
        out['first'] = r.u32()
    return out


DECODERS.update({
    0xFA: ('sendOpenStore', open_store),
    0xFB: ('sendRequestStoreHome', store_request),
    0xFC: ('sendBuyStoreOffer', buy_store_offer),
    0xFD: ('sendOpenTransactionHistory', fields(('entriesPerPage', 'u8'))),
    0xFE: ('sendRequestTransactionHistory', transaction_history),
    0xEF: ('sendTransferCoins', fields(('recipient', 'string'), ('amount', 'u32'))),
    0xF4: ('sendMarketLeave', none),
    0xF5: ('sendMarketBrowse', market_browse),
    0xF6: ('sendMarketCreateOffer', market_create),
    0xF7: ('sendMarketCancelOffer', fields(('timestamp', 'u32'), ('counter', 'u16'))),
    0xF8: ('sendMarketAcceptOffer', fields(('timestamp', 'u32'), ('counter', 'u16'), ('amount', 'u16'))),
    0xE1: ('sendRequestBestiary', none),
    0xE2: ('sendRequestBestiaryOverview', bestiary_overview),
    0xE3: ('sendRequestBestiarySearch', fields(('raceId', 'u16'))),
    0xE4: ('sendBuyCharmRune', fields(('first', 'u8'), ('second', 'u8'), ('third', 'u16'))),
    0xE5: ('sendRequestCharacterInfo', character_info),
    0xCE: ('sendInspectCharacter', fields(('value', 'u8'), ('creatureId', 'u32'))),
    0xAD: ('sendCyclopediaHouseAuction', house_auction),
    0xAE: ('sendRequestBosstiaryInfo', none),
    0xAF: ('sendRequestBossSlootInfo', none),
    0xB0: ('sendRequestBossSlotAction', fields(('value', 'u8'), ('raceId', 'u32'))),
    0x2A: ('sendStatusTrackerBestiary', fields(('raceId', 'u16'), ('value', 'u8'))),
    0xB1: ('sendHighscoreInfo', fields(('a', 'u8'), ('b', 'u8'), ('c', 'u32'), ('world', 'string'), ('d', 'u8'),
                                       ('e', 'u8'), ('page', 'u16'), ('f', 'u8'))),
})


def prey_action(ctx, r):
    out = {'slot': r.u8(), 'action': r.u8()}
    if out['action'] in (2, 5):
        out['value'] = r.u8()
    elif out['action'] == 4:
        out['value'] = r.u16()
    return out


def forge_request(ctx, r):
    out = {'action': r.u8()}
    if out['action'] in (0, 1):
        out['values'] = [r.u8(), r.u16(), r.u8(), r.u16(), r.u8(), r.u8()]
    return out


def apply_imbuement(ctx, r):
    out = {'slot': r.u8(), 'imbuementId': r.u32()}
    if ctx.client < 1510:
        out['flag'] = r.u8()
    return out


def imbuement_select(ctx, r):
    out = {'kind': r.u8()}
    if out['kind'] == 1:
        out.update(thing_at(ctx, r))
    return out


def reward_daily(ctx, r):
    out = {'value': r.u8()}
    n = r.u8()
    out['items'] = [[r.u16(), r.u8()] for _ in range(n)]
    return out


def stash(ctx, r):
    action = r.u8()
    if action == 3:
        return {'builder': 'sendStashWithdraw', 'itemId': r.u16(), 'count': r.u32(), 'stackPos': r.u8()}
    out = {'builder': 'sendStashAction', 'action': action}
    out.update(thing_at(ctx, r))
    if action == 0:
        out['count'] = r.u32()
    return out


def quick_loot(ctx, r):
    out = {}
    variant = r.u8() if ctx.client >= 1332 else None
    if variant is not None:
        out['variant'] = variant
    out['position'] = position(r)
    # Before 1332 the variant is not on the wire: the length tells.
    if (variant is not None and variant != 2) or (variant is None and r.left()):
        out['itemId'], out['stackPos'] = r.u16(), r.u8()
    return out


def container_quick_loot(ctx, r):
    a = r.u8()
    out = {'action': a}
    if a in (0, 4):
        out['category'] = r.u8()
        out.update(thing_at(ctx, r))
    elif a == 3:
        out['value'] = r.u8()
    elif a in (1, 2, 5, 6):
        out['category'] = r.u8()
    return out


def loot_list(ctx, r):
    out = {'listType': r.u8()}
    n = r.u16()
    out['count'] = n
    out['itemIds'] = [r.u16() for _ in range(n)]
    return out


def task_board(ctx, r):
    option = r.u8()
    out = {'option': option}
    if option in (2, 5, 7, 8, 9):
        out['values'] = [r.u8()]
    elif option == 11:
        out['values'] = [r.u8(), r.u8()]
    elif option in (12, 13, 14):
        out['values'] = [r.u16()]
    elif option in (15, 16):
        out['values'] = [r.u16(), r.u16()]
    return out


def wheel_points(ctx, r):
    out = {'slots': [r.u16() for _ in range(36)], 'gems': []}
    for _ in range(4):
        out['gems'].append(r.u16() if r.u8() == 1 else None)
    out['final'] = r.u8()
    return out


def gem_action(ctx, r):
    t = r.u8()
    out = {'actionType': t, 'param': r.u16() if t in (0, 2, 3) else r.u8()}
    if t == 4:
        out['pos'] = r.u8()
    return out


def proficiency(ctx, r):
    a = r.u8()
    if a == 3:
        out = {'builder': 'sendWeaponProficiencyApply', 'itemId': r.u16()}
        n = r.u8()
        out['pairs'] = [[r.u8(), r.u8()] for _ in range(n)]
        return out
    out = {'builder': 'sendWeaponProficiencyAction', 'action': a}
    if a in (0, 2):
        out['value'] = r.u16()
    return out


def team_finder(ctx, r):
    v = r.u8()
    if v == 2 and r.left() == 5:
        return {'builder': 'sendTeamFinderMemberStatus', 'playerId': r.u32(), 'status': r.u8()}
    if v == 3 and r.left() >= 15:
        out = {'builder': 'sendAssembleTeamFinder',
               'values': [r.u16(), r.u16(), r.u8(), r.u16(), r.u16(), r.u8(), r.u32()], 'activityType': r.u8()}
        extra = {1: 1, 2: 2, 3: 1}.get(out['activityType'], 0)
        out['activity'] = [r.u16() for _ in range(extra)]
        return out
    return {'builder': 'sendRequestTeamFinderLeader', 'value': v}


def team_finder_list(ctx, r):
    out = {'action': r.u8()}
    if out['action'] != 0:
        out['leaderId'] = r.u32()
    return out


DECODERS.update({
    0xEB: ('sendPreyAction', prey_action),
    0xED: ('sendPreyRequest', none),
    0xBF: ('sendForgeRequest', forge_request),
    0xC0: ('sendForgeBrowseHistoryRequest', fields(('value', 'u8'))),
    0xD5: ('sendApplyImbuement', apply_imbuement),
    0xD6: ('sendClearImbuement', fields(('slot', 'u8'))),
    0xD7: ('sendCloseImbuingWindow', none),
    0xB2: ('sendImbuementWindowSelect', imbuement_select),
    0x60: ('sendImbuementDurations', fields(('value', 'u8'))),
    0xD8: ('sendOpenRewardWall', none),
    0xD9: ('sendOpenRewardHistory', none),
    0xDA: ('sendGetRewardDaily', reward_daily),
    0x28: ('sendStashAction', stash),
    0x8F: ('sendQuickLoot', quick_loot),
    0x90: ('sendOpenContainerQuickLoot', container_quick_loot),
    0x91: ('sendQuickLootBlackWhitelist', loot_list),
    0x5F: ('sendTaskBoardAction', task_board),
    0x61: ('sendOpenWheel', fields(('playerId', 'u32'))),
    0x62: ('sendApplyWheelPoints', wheel_points),
    0xE7: ('sendWheelGemAction', gem_action),
    0xB3: ('sendWeaponProficiencyAction', proficiency),
    0x2C: ('sendRequestTeamFinderLeader', team_finder),
    0x2D: ('sendTeamFinderList', team_finder_list),
})


def decode(ctx, body):
    if not body:
        return 'empty', {}
    opcode = body[0]
    entry = DECODERS.get(opcode)
    if entry is None:
        return 'unknown', {'opcode': opcode, 'hex': body.hex()}
    name, decoder = entry
    r = Reader(body, 1)
    out = decoder(ctx, r)
    name = out.pop('builder', name)
    if r.left():
        out['extra'] = r.rest().hex()
    out['hex'] = body.hex()
    return name, out
