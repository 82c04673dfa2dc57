"""Encoders of speech, channel and text messages, written from the message
tables. A talk or text message takes the client "mode" and sends its server
code for the context's version (see modecodes); a "code" field sends that
code as it stands, with the fields of "mode" (default: none)."""
from . import modecodes
from .records import items
from .reader import Writer

INVALID_POSITION = (65535, 65535, 255)

TALK_AT = {1, 2, 3, 9, 11, 34, 35, 43, 44, 51, 56}
TALK_IN_CHANNEL = {6, 7, 8, 13}
TALK_WITH_WORD32 = {47}

TEXT_TWO_VALUES = {21, 22, 25}
TEXT_ONE_VALUE = {23, 26, 41}
TEXT_WIDE_VALUE = {24, 27}
TEXT_WITH_WORD = {31, 32, 33}


def _code(ctx, mode, code):
    if code is not None:
        return code
    found = modecodes.code_of(ctx.client, mode)
    if found is None:
        raise ValueError('mode %d has no server code at %d' % (mode, ctx.client))
    return found


def talk(ctx, name='', mode=None, code=None, text='', statement=0, level=0, position=(100, 100, 7), channel=0,
         word=0, **_):
    f = ctx.features
    if mode is None:
        mode = 1 if code is None else -1
    w = Writer().u8(0xAA)
    if 45 in f:
        w.u32(statement)
    else:
        statement = 0
    w.string(name)
    if statement and ctx.client >= 1281:
        w.u8(0)
    if 46 in f:
        w.u16(level)
    w.u8(_code(ctx, mode, code))
    if mode in TALK_AT:
        items.position(w, position)
    elif mode in TALK_IN_CHANNEL:
        w.u16(channel)
    elif mode in TALK_WITH_WORD32:
        w.u32(word)
    return w.string(text).bytes()


def text_message(ctx, mode=None, code=None, text='', channel=0, position=(100, 100, 7), value1=0, colour1=0,
                 value2=0, colour2=0, value=0, colour=0, word=0, **_):
    if mode is None:
        mode = 20 if code is None else -1
    w = Writer().u8(0xB4).u8(_code(ctx, mode, code))
    if mode == 6:
        w.u16(channel)
    elif mode in TEXT_TWO_VALUES:
        items.position(w, position)
        w.u32(value1).u8(colour1).u32(value2).u8(colour2)
    elif mode in TEXT_ONE_VALUE:
        items.position(w, position)
        w.u32(value).u8(colour)
    elif mode in TEXT_WIDE_VALUE:
        items.position(w, position)
        (w.u64 if ctx.client >= 1332 else w.u32)(value)
        w.u8(colour)
    elif mode in TEXT_WITH_WORD:
        w.u16(word)
    return w.string(text).bytes()


def channel_list(ctx, channels=(), **_):
    """channels: [[id, name], ...]"""
    w = Writer().u8(0xAB).u8(len(channels))
    for channel_id, name in channels:
        w.u16(channel_id).string(name)
    return w.bytes()


def _channel(ctx, opcode, channel, name, joined, invited):
    w = Writer().u8(opcode).u16(channel).string(name)
    if 11 in ctx.features:
        for names in (joined, invited):
            w.u16(len(names))
            for n in names:
                w.string(n)
    return w.bytes()


def open_channel(ctx, channel=0, name='', joined=(), invited=(), **_):
    return _channel(ctx, 0xAC, channel, name, joined, invited)


def open_own_private_channel(ctx, channel=0, name='', joined=(), invited=(), **_):
    return _channel(ctx, 0xB2, channel, name, joined, invited)


def open_private_channel(ctx, name='', **_):
    return Writer().u8(0xAD).string(name).bytes()


def rule_violation_channel(ctx, channel=0, **_):
    return Writer().u8(0xAE).u16(channel).bytes()


def rule_violation_remove(ctx, name='', **_):
    if ctx.client >= 1200:
        raise ValueError('0xAF is another message from client version 1200')
    return Writer().u8(0xAF).string(name).bytes()


def rule_violation_cancel(ctx, name='', **_):
    return Writer().u8(0xB0).string(name).bytes()


def rule_violation_lock(ctx, **_):
    if ctx.client >= 1310:
        raise ValueError('0xB1 is the highscores from client version 1310')
    return bytes([0xB1])


def close_channel(ctx, channel=0, **_):
    return Writer().u8(0xB3).u16(channel).bytes()


def channel_event(ctx, channel=0, name='', type=0, **_):
    return Writer().u8(0xF3).u16(channel).string(name).u8(type).bytes()


ENCODERS = {
    'talk': talk,
    'text_message': text_message,
    'channel_list': channel_list,
    'open_channel': open_channel,
    'open_own_private_channel': open_own_private_channel,
    'open_private_channel': open_private_channel,
    'rule_violation_channel': rule_violation_channel,
    'rule_violation_remove': rule_violation_remove,
    'rule_violation_cancel': rule_violation_cancel,
    'rule_violation_lock': rule_violation_lock,
    'close_channel': close_channel,
    'channel_event': channel_event,
}
