"""The peer's own race list, read from the same static-data description a
test hands to make-assets.py (protobuf text format), and the tables the
client derives from it: the bounty race-id list and the soulseal entries.

The list keeps the catalog's monsters first, then its bosses, each in
catalog order; a race has a category only when the description gives one.

  python3 -m gamepeer.races --staticdata TEXT [--done ID,ID,...]
      prints {"bountyRaceIds", "soulseals", "fromList"} as JSON; the entries
      past the first fromList are in no particular order."""
import argparse
import json
import re
import sys

_TOKEN = re.compile(r'\s*(?:(#[^\n]*)|([A-Za-z_][A-Za-z0-9_]*)|(-?\d+)|("(?:[^"\\]|\\.)*")|([:{}<>]))')


def _tokens(text):
    pos = 0
    while True:
        m = _TOKEN.match(text, pos)
        if not m or m.end() == pos:
            if text[pos:].strip():
                raise ValueError('static data: cannot read %r' % text[pos:pos + 20])
            return
        pos = m.end()
        comment, name, number, string, mark = m.groups()
        if comment:
            continue
        if name:
            yield ('name', name)
        elif number:
            yield ('number', int(number))
        elif string:
            yield ('string', bytes(string[1:-1], 'utf-8').decode('unicode_escape').encode('latin-1').decode('utf-8'))
        else:
            yield ('mark', mark)


def _message(tokens, closing):
    """A message's fields as {name: [values]}, up to its closing mark."""
    fields = {}
    for kind, value in tokens:
        if kind == 'mark' and value == closing:
            return fields
        if kind != 'name':
            raise ValueError('static data: a field name expected, got %r' % (value,))
        kind, mark = next(tokens)
        if kind == 'mark' and mark == ':':
            kind, mark = next(tokens)
        if kind == 'mark' and mark in '{<':
            fields.setdefault(value, []).append(_message(tokens, '}' if mark == '{' else '>'))
        else:
            fields.setdefault(value, []).append(mark)
    if closing is not None:
        raise ValueError('static data: a message is not closed')
    return fields


def _one(fields, name, default):
    values = fields.get(name)
    return values[-1] if values else default


def race_list(text):
    """[{"raceId", "name", "category", "hasCategory", "boss", "looktype"}]"""
    root = _message(iter(_tokens(text)), None)
    races = []
    for key, boss in (('monsters', False), ('bosses', True)):
        for creature in root.get(key, []):
            outfit = _one(creature, 'outfit', {})
            races.append({'raceId': _one(creature, 'raceId', 0), 'name': _one(creature, 'name', ''),
                          'category': _one(creature, 'category', 0), 'hasCategory': 'category' in creature,
                          'boss': boss, 'looktype': _one(outfit, 'looktype', 0)})
    return races


def bounty_race_ids(races):
    """The ids from 1 to 65535 of the races that are no boss, ascending, each once."""
    return sorted({r['raceId'] for r in races if not r['boss'] and 1 <= r['raceId'] <= 65535})


def _entry(race, race_id, done):
    with_category = race is not None and race['hasCategory']
    category = race['category'] if with_category else 0
    return {'name': (race['name'] if race else '') or str(race_id), 'raceId': race_id,
            'soulsealPoints': min((category + 1) * 10, 65535) if with_category else 0,
            'category': min(category, 255), 'done': done, 'looktype': race['looktype'] if race else 0}


def soulseal_races(races):
    """The races that get an entry whether done or not: a category, no boss."""
    return [r for r in races if not r['boss'] and r['hasCategory'] and 1 <= r['raceId'] <= 65535]


def soulseals(races, done_ids):
    """The entries for the done race ids of the message (0 skipped): the
    races with a category that are no boss, in list order, then the ids the
    list did not cover, done, in ascending order."""
    left = {i for i in done_ids if i != 0}
    entries = []
    for race in soulseal_races(races):
        entries.append(_entry(race, race['raceId'], race['raceId'] in left))
        left.discard(race['raceId'])
    by_id = {}
    for race in races:
        by_id.setdefault(race['raceId'], race)
    for race_id in sorted(left):
        entries.append(_entry(by_id.get(race_id), race_id, True))
    return entries


def main(argv):
    parser = argparse.ArgumentParser(prog='gamepeer.races')
    parser.add_argument('--staticdata', required=True, help='the text format description')
    parser.add_argument('--done', default='', help='the race ids of the soulseal message, split by commas')
    args = parser.parse_args(argv)
    listed = race_list(args.staticdata)
    done = [int(i) for i in args.done.split(',') if i]
    print(json.dumps({'bountyRaceIds': bounty_race_ids(listed), 'soulseals': soulseals(listed, done),
                      'fromList': len(soulseal_races(listed))}))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
