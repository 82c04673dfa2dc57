"""The server codes of the client's message modes for every protocol
version, read from the committed table tests/fixtures/game/message-modes.csv
(one row per client mode, one column per version range, "-" for none)."""
import csv
import os

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'fixtures', 'game',
                     'message-modes.csv')

_columns = None


def _load():
    global _columns
    if _columns is None:
        with open(TABLE, newline='', encoding='ascii') as f:
            rows = list(csv.reader(f))
        ranges = []
        for head in rows[0][1:]:
            low, high = head.split('-')
            ranges.append((int(low), int(high) if high else None))
        _columns = []
        for i, (low, high) in enumerate(ranges):
            codes = {}
            for row in rows[1:]:
                if row[i + 1] != '-':
                    codes[int(row[0])] = int(row[i + 1])
            _columns.append((low, high, codes))
    return _columns


def code_of(version, mode):
    """The server code of a client mode at a protocol version; None without one."""
    for low, high, codes in _load():
        if version >= low and (high is None or version <= high):
            return codes.get(mode)
    return None
