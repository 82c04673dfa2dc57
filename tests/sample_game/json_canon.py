"""Reads JSON texts, one a line, from the file given, and prints for each
"<n> ok <canonical form>" or "<n> bad": Python's own reader is the reference
for the sample's JSON reader. Canonical: no spaces, keys sorted, an empty
array written as {} (a Lua table cannot tell them apart), integral numbers
without a fraction, others as %.17g, control characters, quote and backslash
as \\u00XX, everything else as it stands."""
import json
import sys


def refuse(name):
    raise ValueError(name)


def canon(v):
    if v is None:
        return 'null'
    if isinstance(v, bool):
        return 'true' if v else 'false'
    if isinstance(v, (int, float)):
        if float(v).is_integer() and abs(v) < 1e15:
            return '%d' % v
        return '%.17g' % v
    if isinstance(v, str):
        return '"' + ''.join('\\u%04x' % ord(c) if ord(c) < 0x20 or c in '"\\' else c for c in v) + '"'
    if isinstance(v, list):
        return '[' + ','.join(canon(x) for x in v) + ']' if v else '{}'
    return '{' + ','.join(canon(k) + ':' + canon(v[k]) for k in sorted(v)) + '}'


with open(sys.argv[1], encoding='utf-8') as f:
    for n, line in enumerate(f.read().split('\n')[:-1], start=1):
        try:
            print(n, 'ok', canon(json.loads(line, parse_constant=refuse)))
        except ValueError:
            print(n, 'bad')
