#!/usr/bin/env python3
"""A plain HTTP server of one large .xz download, for the spooling tests.

argv[1]: the size in MiB of the data behind the .xz stream. The data is
pseudo-random and the stream carries it in stored LZMA2 chunks (compressing
that many MiB would take longer than the test), made at start and checked
with Python's lzma. Paths:
  /big.xz  the whole stream
  /cut.xz  announces the whole stream, sends half of it and closes
  /bad.xz  the whole stream with bytes in its middle flipped
  /big.zip a zip archive that stores the data as pkg/data.bin
Prints "port N", then "sha256 H" of the data and "crc32 C" of the stream.
Serves for at most LIFETIME seconds.
"""
import asyncio
import hashlib
import io
import lzma
import random
import struct
import sys
import zipfile
import zlib

LIFETIME = 90.0


def varint(n):
    out = b""
    while n >= 0x80:
        out += bytes([n & 0x7F | 0x80])
        n >>= 7
    return out + bytes([n])


def pad4(data):
    return data + bytes(-len(data) % 4)


def crc(data):
    return struct.pack("<I", zlib.crc32(data))


def stored_xz(data):
    """An .xz stream of one block whose LZMA2 chunks are all stored."""
    flags = b"\x00\x01"  # CRC32 check
    header = b"\xfd7zXZ\x00" + flags + crc(flags)
    block = pad4(b"\x02\x00\x21\x01\x00")  # size 12, one filter: LZMA2, 4 KiB dictionary
    block += crc(block)
    out = bytearray(header + block)
    view = memoryview(data)
    for at in range(0, len(data), 65536):
        piece = view[at:at + 65536]
        out += bytes([1 if at == 0 else 2]) + struct.pack(">H", len(piece) - 1)
        out += piece
    out += b"\x00"
    unpadded = len(out) - len(header) + 4
    out += bytes(-len(out) % 4) + crc(data)
    index = pad4(b"\x00" + varint(1) + varint(unpadded) + varint(len(data)))
    index += crc(index)
    backward = struct.pack("<I", len(index) // 4 - 1) + flags
    out += index + crc(backward) + backward + b"YZ"
    return bytes(out)


def stored_zip(data):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as archive:
        archive.writestr("pkg/data.bin", data)
    return out.getvalue()


async def serve(reader, writer, bodies):
    try:
        head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 10)
        path = head.split(b" ")[1]
        body = bodies.get(path)
        if body is None:
            writer.write(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        else:
            writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body))
            sent = len(body) // 2 if path == b"/cut.xz" else len(body)
            for at in range(0, sent, 1 << 20):
                writer.write(body[at:min(sent, at + (1 << 20))])
                await writer.drain()
        await writer.drain()
    except (ConnectionError, asyncio.IncompleteReadError, asyncio.TimeoutError):
        pass
    finally:
        writer.close()


async def main():
    data = random.Random(7).randbytes(int(sys.argv[1]) << 20)
    stream = stored_xz(data)
    assert lzma.decompress(stream) == data
    middle = len(stream) // 2
    bad = bytearray(stream)
    bad[middle:middle + 64] = bytes(b ^ 0xFF for b in bad[middle:middle + 64])
    bodies = {b"/big.xz": stream, b"/cut.xz": stream, b"/bad.xz": bytes(bad), b"/big.zip": stored_zip(data)}
    server = await asyncio.start_server(lambda r, w: serve(r, w, bodies), "127.0.0.1", 0)
    print("port", server.sockets[0].getsockname()[1], flush=True)
    print("sha256", hashlib.sha256(data).hexdigest(), flush=True)
    print("crc32", "%x" % zlib.crc32(stream), flush=True)
    await asyncio.sleep(LIFETIME)


asyncio.run(main())
