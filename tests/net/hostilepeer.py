#!/usr/bin/env python3
"""Hostile peers for the network tests: servers that answer in the place of a
real one and try to crash the client, make it hold memory or make it wait.

argv[1] is the mode, the rest its arguments. The peer listens on 127.0.0.1,
prints "port N" and serves until its client leaves or its time is up; every
loop is bounded in count and in time. Findings are printed as lines.
"""
import asyncio
import json
import sys
import time
import zlib

LIFETIME = 90.0  # seconds; no peer outlives its test
MIB = 1 << 20


def say(*words):
    print(*words, flush=True)


async def read_request(reader):
    """The head and the body of one HTTP request (by Content-Length)."""
    head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 10)
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    body = await asyncio.wait_for(reader.readexactly(length), 10) if length else b""
    return head, body


async def send_for(writer, chunk, total, seconds):
    """Sends chunk after chunk up to total bytes or for seconds, whichever ends first."""
    sent, end = 0, time.monotonic() + seconds
    while sent < total and time.monotonic() < end:
        writer.write(chunk)
        await writer.drain()
        sent += len(chunk)
    return sent


def nested(depth, inner=b""):
    return b"[" * depth + inner + b"]" * depth


LOGIN_OK_TAIL = b', "playdata": {"characters": [], "worlds": []}}'


def gzip_bomb():
    """256 MiB of spaces, about 256 KiB once deflated."""
    pack = zlib.compressobj(9, zlib.DEFLATED, 31)
    parts = [pack.compress(b" " * MIB) for _ in range(256)] + [pack.flush()]
    return b"".join(parts)


# Made before the port is printed: the client is never kept waiting by it.
GZIP_BOMB = []


async def login(mode, args, reader, writer):
    await read_request(reader)
    if mode == "long-reason":
        writer.write(b"HTTP/1.1 200 " + b"A" * MIB + b"\r\nContent-Length: 2\r\n\r\n{}")
    elif mode == "deep-500":
        body = nested(200000)
        writer.write(b"HTTP/1.1 500 Oops\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
    elif mode == "deep-session":
        # args[0]: arrays inside "session"; the top-level object adds one.
        body = b'{"session": ' + nested(int(args[0]), b'"s"') + LOGIN_OK_TAIL
        writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
    elif mode == "huge-body":
        writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % (1536 * MIB))
        say("sent", await send_for(writer, b" " * MIB, 1536 * MIB, 30))
    elif mode == "huge-chunked":
        writer.write(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
        say("sent", await send_for(writer, b"100000\r\n" + b" " * MIB + b"\r\n", 1536 * MIB, 30))
    elif mode == "many-headers":
        writer.write(b"HTTP/1.1 200 OK\r\n")
        say("sent", await send_for(writer, b"X-Filler: " + b"y" * 90 + b"\r\n", 64 * MIB, 30))
    elif mode == "long-header":
        writer.write(b"HTTP/1.1 200 OK\r\nX-Long: " + b"z" * (4 * MIB) + b"\r\n\r\n")
    elif mode == "gzip-bomb":
        data = GZIP_BOMB[0]
        writer.write(b"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: %d\r\n\r\n" % len(data) + data)
    elif mode == "trickle":
        writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")
        await writer.drain()
        for _ in range(60):
            writer.write(b" ")
            await writer.drain()
            await asyncio.sleep(1)
    elif mode == "trickle-head":
        writer.write(b"HTTP/1.1 200 OK\r\nX-Slow: ")
        for _ in range(60):
            writer.write(b"X")
            await writer.drain()
            await asyncio.sleep(1)
    elif mode == "silent":
        await asyncio.sleep(60)
    await writer.drain()


async def connect_hold(port, count, seconds):
    """Opens count connections to the client's server and holds them."""
    held = []
    for _ in range(count):
        try:
            held.append(await asyncio.wait_for(asyncio.open_connection("127.0.0.1", port), 5))
        except (OSError, asyncio.TimeoutError):
            break
    say("connected", len(held))
    await asyncio.sleep(seconds)
    for _, writer in held:
        writer.close()


async def game(mode, args, reader, writer):
    if mode == "flood":
        # 1 KiB bodies in frames of a 16-bit length, as fast as the client reads.
        import struct
        block = (struct.pack("<H", 1024) + b"\x5a" * 1024) * 64
        sent = await send_for(writer, block, 4096 * MIB, float(args[0]))
        say("frames", sent // 1026)
    elif mode == "deaf":
        # Takes the connection, then never reads: the client's output piles up.
        writer.transport.pause_reading()
        say("deaf")
        await asyncio.sleep(float(args[0]))


def answer(writer, status, body=b"", extra=b""):
    writer.write(b"HTTP/1.1 %d X\r\nContent-Length: %d\r\nConnection: close\r\n" % (status, len(body)) +
                 extra + b"\r\n" + body)


async def http(mode, args, reader, writer, ports):
    """Script HTTP: the first port redirects, the second is another origin."""
    head, _ = await read_request(reader)
    lines = head.decode("latin-1").split("\r\n")
    path = lines[0].split(" ")[1]
    a, b = ports
    if mode == "redirects":
        targets = {"/cross": "http://localhost:%d/echo" % b, "/same": "/echo",
                   "/back": "http://localhost:%d/to-origin" % b, "/to-origin": "http://127.0.0.1:%d/echo" % a}
        if path in targets:
            answer(writer, 302, extra=b"Location: " + targets[path].encode() + b"\r\n")
        else:
            names = sorted(line.split(":")[0].strip().lower() for line in lines[1:] if ":" in line)
            answer(writer, 200, json.dumps(names).encode())
    elif mode == "stall":
        if path == "/fine":
            answer(writer, 200, b"fine")
        elif path == "/silent":
            await asyncio.sleep(60)
        elif path == "/drip":
            writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n")
            for _ in range(60):
                writer.write(b"x" * 16)
                await writer.drain()
                await asyncio.sleep(1)
    await writer.drain()


async def until_close(reader, seconds):
    """Reads the client's frames up to its close frame, for at most seconds."""
    import struct

    async def frames():
        while True:
            head = await reader.readexactly(2)
            size = head[1] & 0x7F
            if size == 126:
                size, = struct.unpack(">H", await reader.readexactly(2))
            elif size == 127:
                size, = struct.unpack(">Q", await reader.readexactly(8))
            await reader.readexactly(size + (4 if head[1] & 0x80 else 0))
            if head[0] & 0x0F == 8:
                return

    try:
        await asyncio.wait_for(frames(), seconds)
    except (asyncio.TimeoutError, asyncio.IncompleteReadError):
        pass


async def ws(mode, args, reader, writer):
    """A web-socket server written out by hand, so it can misbehave."""
    import base64
    import hashlib
    head = (await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 10)).decode("latin-1")
    key = next(line.split(":", 1)[1].strip() for line in head.split("\r\n")
               if line.lower().startswith("sec-websocket-key:"))
    accept = base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
    writer.write(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
    await writer.drain()
    seconds = float(args[0]) if args else 20
    if mode == "silent":
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                if not await asyncio.wait_for(reader.read(65536), 1):
                    break
            except asyncio.TimeoutError:
                pass
    elif mode == "ping-flood":
        # Pings as fast as they go out, never reading a pong.
        say("pings", await send_for(writer, b"\x89\x00" * 32768, 1 << 40, seconds) // 2)
    elif mode == "message-flood":
        frame = b"\x81\x7e\x04\x00" + b"m" * 1024
        sent = await send_for(writer, frame * 64, 1 << 40, seconds)
        writer.write(b"\x88\x02\x03\xe8")
        await writer.drain()
        say("messages", sent // len(frame))
        # The client reads the rest of the flood before it answers the close;
        # closing sooner would throw away what it has not read yet.
        await until_close(reader, seconds)


async def relay(mode, args, reader, writer):
    """A relay proxy: answers pings and, once a session opens, floods it."""
    import struct
    seconds = float(args[0]) if args else 4
    flooding = None

    async def flood(session):
        # Data frames of one 1 KiB game message each, numbered from 1, as
        # fast as the client reads; then the relay ends the session.
        message = struct.pack("<H", 1024) + b"\x5a" * 1024
        sent, end = 0, time.monotonic() + seconds
        while time.monotonic() < end:
            writer.write(b"".join(struct.pack("<HIII", 12 + len(message), session, sent + i + 1, 0) + message
                                  for i in range(64)))
            await writer.drain()
            sent += 64
        writer.write(struct.pack("<HIII", 12, session, 0xFFFFFFFF, 0))
        await writer.drain()
        say("packets", sent)

    try:
        while True:
            size, = struct.unpack("<H", await reader.readexactly(2))
            body = await reader.readexactly(size)
            session, packet = struct.unpack_from("<II", body)
            if session == 0:
                writer.write(struct.pack("<HIII", 12, 0, 0, 0))
            elif packet == 0 and flooding is None and mode == "flood":
                flooding = asyncio.ensure_future(flood(session))
            elif packet == 0xFFFFFFFF and flooding is not None:
                await flooding
                return
    finally:
        if flooding is not None and not flooding.done():
            flooding.cancel()
            say("packets", "cut")


MODES = {"login": login, "game": game, "ws": ws, "relay": relay}


async def main():
    family, mode, args = sys.argv[1].split(":")[0], sys.argv[1].split(":", 1)[1], sys.argv[2:]
    if family == "connect":
        say("port", 0)
        await connect_hold(int(args[0]), int(args[1]), float(args[2]))
        return
    done = asyncio.Event()
    if family == "http":
        # Serves every connection on two ports until its lifetime is over.
        ports = []

        async def serve_http(reader, writer):
            try:
                await http(mode, args, reader, writer, ports)
            except (ConnectionError, asyncio.IncompleteReadError, asyncio.TimeoutError):
                pass
            finally:
                writer.close()

        servers = [await asyncio.start_server(serve_http, "127.0.0.1", 0) for _ in range(2)]
        ports.extend(server.sockets[0].getsockname()[1] for server in servers)
        say("port", ports[0], ports[1])
        await asyncio.sleep(LIFETIME)
        return
    handler = MODES[family]
    if family == "login" and mode == "gzip-bomb":
        GZIP_BOMB.append(gzip_bomb())

    async def serve(reader, writer):
        try:
            await handler(mode, args, reader, writer)
        except (ConnectionError, asyncio.IncompleteReadError, asyncio.TimeoutError):
            say("client left")
        finally:
            writer.close()
            done.set()

    if family == "game" and mode == "deaf":
        # A small window, so the kernel holds little of what is not read.
        import socket
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.bind(("127.0.0.1", 0))
        server = await asyncio.start_server(serve, sock=sock)
    else:
        server = await asyncio.start_server(serve, "127.0.0.1", 0)
    say("port", server.sockets[0].getsockname()[1])
    try:
        await asyncio.wait_for(done.wait(), LIFETIME)
        await asyncio.sleep(0.5)
    except asyncio.TimeoutError:
        say("lifetime over")
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
