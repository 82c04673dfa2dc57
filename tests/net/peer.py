"""Loopback game-server peer for the network tests.

argv[1] is a JSON list of scenarios; the n-th accepted connection plays the
n-th one. Frames are built with the game peer's framing (tools/gamepeer). Every line printed starts with the scenario's index.
"""
import asyncio
import hashlib
import json
import os
import sys
import zlib

# The game peer's package, from the source tree; nothing is compiled into it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
from gamepeer import framing, xtea  # noqa: E402


def xtea_encrypt(data, key):
    return xtea.encrypt(data, key)


def frame(body, cfg, number, compressed=False):
    opts = framing.Options(cfg['block'], bool(cfg.get('checksum')), bool(cfg.get('sequence')), cfg.get('xtea'))
    return framing.frame(body, opts, compressed, number)


def payload(desc, cfg):
    """Bytes from a description: hex text, "N*hh" (N copies of byte hh), or a dict."""
    if isinstance(desc, str):
        if '*' in desc:
            count, byte = desc.split('*')
            return bytes([int(byte, 16)]) * int(count)
        return bytes.fromhex(desc)
    if 'zeros' in desc:
        return bytes(desc['zeros'])
    if 'deflate_zeros' in desc:
        one = zlib.compressobj(wbits=-15)
        return one.compress(bytes(desc['deflate_zeros'])) + one.flush(zlib.Z_FINISH)
    if 'cut_deflate' in desc:
        one = zlib.compressobj(wbits=-15)
        data = bytes((i * 7919) % 251 for i in range(desc['cut_deflate']))
        packed = one.compress(data) + one.flush(zlib.Z_FINISH)
        return packed[:len(packed) // 2]
    if 'xtea' in desc:
        return xtea_encrypt(bytes.fromhex(desc['xtea']), cfg['xtea'])
    if 'framed' in desc:
        return frame(payload(desc['framed'], cfg), cfg, len(cfg.get('replies', [])), desc.get('compressed', False))
    raise ValueError(desc)


def client_bytes(cfg):
    """What the client must send: the world line, then its framed bodies."""
    out = b''
    if cfg.get('world') is not None:
        out += cfg['world'].encode() + b'\n'
    for number, body in enumerate(cfg.get('bodies', [])):
        out += frame(payload(body, cfg), cfg, number)
    return out


def server_bytes(cfg):
    mode = cfg.get('compression', 0)
    stream = zlib.compressobj(wbits=-15)
    out = b''
    for number, body in enumerate(cfg.get('replies', [])):
        body = payload(body, cfg)
        if mode == 0:
            out += frame(body, cfg, number)
            continue
        if mode == 1:
            one = zlib.compressobj(wbits=-15)
            packed = one.compress(body) + one.flush(zlib.Z_FINISH)
        else:
            packed = stream.compress(body) + stream.flush(zlib.Z_SYNC_FLUSH)
            if cfg.get('strip_tail'):
                assert packed.endswith(b'\x00\x00\xff\xff')
                packed = packed[:-4]
        out += frame(packed, cfg, number, compressed=True)
    return out


async def wait_close(index, reader, timeout):
    try:
        while True:
            chunk = await asyncio.wait_for(reader.read(65536), timeout)
            if not chunk:
                print(index, 'CLOSED', flush=True)
                return
    except asyncio.TimeoutError:
        print(index, 'OPEN', flush=True)
    except ConnectionError:
        print(index, 'CLOSED', flush=True)


async def play(index, cfg, reader, writer):
    kind = cfg['kind']
    if kind == 'frames':
        want = client_bytes(cfg)
        try:
            got = await asyncio.wait_for(reader.readexactly(len(want)), 5)
        except (asyncio.IncompleteReadError, asyncio.TimeoutError) as error:
            got = getattr(error, 'partial', b'')
        print(index, 'RECEIVED', 'ok' if got == want else 'bad ' + got.hex() + ' want ' + want.hex(), flush=True)
        writer.write(server_bytes(cfg))
        await writer.drain()
    elif kind == 'hostile':
        writer.write(server_bytes(cfg) + b''.join(payload(item, cfg) for item in cfg['send']))
        await writer.drain()
    elif kind == 'collect':
        data = bytearray()
        while True:
            chunk = await reader.read(1 << 20)
            if not chunk:
                break
            data += chunk
        data = bytes(data)
        if cfg.get('digest'):
            print(index, 'SIZE', len(data), hashlib.sha256(data).hexdigest(), flush=True)
        else:
            print(index, 'DATA', data.hex(), flush=True)
        print(index, 'CLOSED', flush=True)
        writer.close()
        return
    await wait_close(index, reader, cfg.get('wait', 5))
    writer.close()


async def main():
    scenarios = json.loads(sys.argv[1])
    accepted = 0

    async def handle(reader, writer):
        nonlocal accepted
        index = accepted
        accepted += 1
        if index < len(scenarios):
            await play(index, scenarios[index], reader, writer)
        else:
            writer.close()

    server = await asyncio.start_server(handle, '127.0.0.1', 0)
    print('PORT', server.sockets[0].getsockname()[1], flush=True)
    await asyncio.sleep(120)


if __name__ == '__main__':
    asyncio.run(main())
