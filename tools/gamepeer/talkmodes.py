"""The server codes of the client's message modes, for protocol versions
from 900 on, and the reading back of a code."""


def code_of(version, mode):
    """The server code of a client mode; None for a mode without one."""
    if version < 900 or mode > 56:
        return None
    if version <= 1035:
        return mode if mode <= 42 else None
    if version <= 1040:
        return mode if mode <= 10 else mode + 1 if mode <= 42 else None
    if version <= 1054:
        if mode <= 9:
            return mode
        if mode == 38:
            return 49
        if mode <= 40:
            return mode + 1
        return 10 if mode == 51 else None
    if mode <= 9:
        return mode
    if mode <= 18:
        return mode + 1
    if mode <= 42:
        return mode + 2
    return {50: 20, 51: 10, 52: 48, 53: 49, 54: 50, 55: 51, 56: 52}.get(mode)


def mode_of(version, code):
    """The lowest client mode of a code; 255 when none has it."""
    for mode in range(57):
        if code_of(version, mode) == code:
            return mode
    return 255
