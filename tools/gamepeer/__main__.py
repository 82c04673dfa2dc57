import argparse
import asyncio
import json
import sys

from . import corpus, login, opcodes, record, records, rsa, selftest, server
from . import map as world_map


def load_sessions(text):
    if not text.lstrip().startswith(('[', '{')):
        with open(text, encoding='utf-8') as f:
            text = f.read()
    sessions = json.loads(text)
    return sessions if isinstance(sessions, list) else [sessions]


def main(argv):
    parser = argparse.ArgumentParser(prog='gamepeer')
    commands = parser.add_subparsers(dest='command', required=True)
    serve = commands.add_parser('serve', help='play scripted sessions on 127.0.0.1')
    serve.add_argument('--session', required=True, help='JSON text or file: a session or a list of them')
    serve.add_argument('--key', required=True, help='PEM file of the RSA private key')
    serve.add_argument('--auth', required=True, help='KEY:TAG, hexadecimal')
    serve.add_argument('--lifetime', type=float, default=300)
    rec = commands.add_parser('record', help="write a session's server messages as a packet record")
    rec.add_argument('--session', required=True, help='JSON text or file: one session')
    rec.add_argument('--out', required=True, help='the record file to write')
    enc = commands.add_parser('encode', help='records of a case table, one hex line each (see records.encode_table)')
    enc.add_argument('--table', required=True, help='JSON text or file')
    session = commands.add_parser('map-script', help="a map script's messages and views, one JSON line each (see map.script)")
    session.add_argument('--table', required=True, help='JSON text or file')
    commands.add_parser('selftest', help='check the peer against published vectors')
    table = commands.add_parser('opcodes', help='the parser of every opcode 0 to 255 as lines "client features opcode parser"')
    table.add_argument('--client', required=True, help='comma-separated client versions')
    table.add_argument('--features', default='', help='feature rows: numbers split by commas, rows by semicolons')
    seeds = commands.add_parser('corpus', help="seed inputs of the client's message fuzz target (see corpus)")
    seeds.add_argument('dir', help='the folder to write them into')
    seeds.add_argument('--assets', required=True, help="the fuzz target's make-assets things description")
    numbers = commands.add_parser('rsa-numbers', help='the key as n, e, d, p and q, one decimal a line')
    numbers.add_argument('--key', required=True)
    args = parser.parse_args(argv)

    if args.command == 'rsa-numbers':
        key = rsa.PrivateKey.load(args.key)
        for value in (key.n, key.e, key.d, key.p, key.q):
            print(value)
        return 0

    if args.command == 'corpus':
        print('%d inputs' % corpus.write(args.dir, args.assets))
        return 0
    if args.command == 'record':
        record.write(load_sessions(args.session)[0], args.out)
        return 0
    if args.command == 'encode':
        for line in records.encode_table(load_sessions(args.table)[0]):
            print(line)
        return 0
    if args.command == 'map-script':
        for line in world_map.script(load_sessions(args.table)[0]):
            print(json.dumps(line))
        return 0
    if args.command == 'selftest':
        return selftest.run()
    if args.command == 'opcodes':
        for client in (int(c) for c in args.client.split(',')):
            for row in args.features.split(';'):
                features = {int(f) for f in row.split(',') if f}
                for opcode in range(256):
                    print('%d %s %02X %s' % (client, row, opcode, opcodes.parser(opcode, client, features) or '?'))
        return 0
    sessions = load_sessions(args.session)
    asyncio.run(server.serve(sessions, rsa.PrivateKey.load(args.key), login.Auth.parse(args.auth), args.lifetime))
    return 0


sys.exit(main(sys.argv[1:]))
