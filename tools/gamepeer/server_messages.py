"""Encoders of server messages, each a function of the session's client
version and features and the step's fields. Every message starts with its
opcode; bodies follow the client's reading order."""
from . import area, forge_messages, player_messages, reward_messages, single_messages, state_messages, talk_messages, update_messages, window_messages
from . import cyclopedia_messages, quest_messages, store_messages
from . import map as world_map
from .reader import Writer


def _decimal(w, value, precision=0):
    """u8 precision, u32 value: the client reads (raw - 0x7FFFFFFF) / 10^precision."""
    w.u8(precision).u32(int(round(value * 10 ** precision)) + 0x7FFFFFFF)


def login_answer(ctx, playerId=1, serverBeat=50, canReportBugs=True, exivaOptions=False,
                 storeUrl='', coinPackageSize=25, opcode=0x17, coefficients=(1.0, 1.0, 1.0), **_):
    """The accepted login (0x17, or 0x0A without game feature 35)."""
    f, client = ctx.features, ctx.client
    w = Writer().u8(opcode).u32(playerId).u16(serverBeat)
    if 36 in f:
        for value in coefficients:
            _decimal(w, value, 3)
    if 111 not in f:
        w.u8(1 if canReportBugs else 0)
    if client >= 1054:
        w.u8(0)
    if client >= 1058:
        w.u8(0)
    if 73 in f:
        w.string(storeUrl).u16(coinPackageSize)
    if client >= 1281:
        w.u8(1 if exivaOptions else 0)
        if 92 in f:
            w.u8(0)
    return w.bytes()


def login_answer_0x0a(ctx, **fields):
    """The accepted login under 0x0A, as servers without game feature 35 send it."""
    if 35 in ctx.features:
        raise ValueError('0x0A is the pending game with game feature 35')
    return login_answer(ctx, **dict(fields, opcode=0x0A))


def login_error(ctx, text='', **_):
    w = Writer().u8(0x14).string(text)
    if ctx.client >= 1523:
        w.u8(0)
    return w.bytes()


def login_advice(ctx, text='', **_):
    return Writer().u8(0x15).string(text).bytes()


def login_wait(ctx, text='', seconds=1, **_):
    return Writer().u8(0x16).string(text).u8(seconds).bytes()


def update_needed(ctx, signature='', **_):
    return Writer().u8(0x11).string(signature).bytes()


def pending_game(ctx, **_):
    # Without game feature 35 the client reads 0x0A as the accepted login.
    if 35 not in ctx.features:
        raise ValueError('0x0A is the pending game only with game feature 35')
    return Writer().u8(0x0A).bytes()


def enter_game(ctx, **_):
    return Writer().u8(0x0F).bytes()


def session_end(ctx, reason=0, **_):
    return Writer().u8(0x18).u8(reason).bytes()


def challenge(ctx, timestamp=0, random=0, **_):
    w = Writer().u8(0x1F).u32(timestamp).u8(random)
    if ctx.client >= 1405:
        w.u8(0)
    return w.bytes()


def ping(ctx, **_):
    """The server asks for an answer: the opcode the client reads as its ping."""
    return bytes([0x1D if 24 in ctx.features else 0x1E])


def ping_back(ctx, **_):
    """The server answers the client's ping."""
    return bytes([0x1E if 24 in ctx.features else 0x1D])


def map_description(ctx, center=(100, 100, 7), world=None, **_):
    """0x64: every aware floor around the centre; world: {"x,y,z": [things]}."""
    return world_map.Model(ctx, center, area.world_of(world or {})).describe()


def map_move(ctx, direction='north', position=(100, 100, 7), world=None, **_):
    return world_map.Model(ctx, position, area.world_of(world or {})).move(direction)


def creature_move(ctx, creature=0, to=(100, 100, 7), **fields):
    """By the creature's id, or with "from": [x, y, z, stackpos] by its place."""
    if 'from' in fields:
        x, y, z, stack_pos = fields['from']
        return area.thing_move(ctx, (x, y, z), stack_pos, tuple(to))
    return area.creature_move(ctx, creature, tuple(to))


ENCODERS = {
    'map_description': map_description,
    'map_move': map_move,
    'creature_move': creature_move,
    'login_answer': login_answer,
    'login_answer_0x0a': login_answer_0x0a,
    'login_error': login_error,
    'login_advice': login_advice,
    'login_wait': login_wait,
    'update_needed': update_needed,
    'pending_game': pending_game,
    'enter_game': enter_game,
    'session_end': session_end,
    'challenge': challenge,
    'ping': ping,
    'ping_back': ping_back,
}
ENCODERS.update(update_messages.ENCODERS)
ENCODERS.update(player_messages.ENCODERS)
ENCODERS.update(forge_messages.ENCODERS)
ENCODERS.update(window_messages.ENCODERS)
ENCODERS.update(talk_messages.ENCODERS)
ENCODERS.update(state_messages.ENCODERS)
ENCODERS.update(reward_messages.ENCODERS)
ENCODERS.update(single_messages.ENCODERS)
ENCODERS.update(quest_messages.ENCODERS)
ENCODERS.update(store_messages.ENCODERS)
ENCODERS.update(cyclopedia_messages.ENCODERS)


def encode(ctx, desc):
    """A message from a step: hex text, or {"message": name, fields...}."""
    if isinstance(desc, str):
        return bytes.fromhex(desc)
    fields = dict(desc)
    name = fields.pop('message')
    return ENCODERS[name](ctx, **fields)
