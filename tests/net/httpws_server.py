#!/usr/bin/env python3
"""Web-socket peers for the client's web-socket tests, on a loopback port it
prints as "PORT <n>". Modes:
  echo   python3-websockets server: echoes text and binary; commands
         "binary" (answers 3 binary bytes), "headers" (the request headers as
         JSON), "pings" (how many pings arrived), "big:<n>" (n bytes of text),
         "close4000" (closes with code 4000)
  stall  accepts TCP and never answers the handshake
--cert/--key make the echo server speak TLS."""
import argparse
import asyncio
import json
import socket
import ssl
import sys

import websockets
import websockets.server
from websockets.frames import OP_PONG


class CountingProtocol(websockets.server.WebSocketServerProtocol):
    """Counts the pongs it writes, one per ping received."""

    async def write_frame(self, fin, opcode, data, *args, **kwargs):
        if opcode == OP_PONG:
            self.pings_seen = getattr(self, "pings_seen", 0) + 1
        return await super().write_frame(fin, opcode, data, *args, **kwargs)


async def handler(ws):
    async for message in ws:
        if message == "binary":
            await ws.send(b"\x00\x01\xff")
        elif message == "headers":
            await ws.send(json.dumps({k.lower(): v for k, v in ws.request_headers.raw_items()}))
        elif message == "pings":
            await ws.send(str(getattr(ws, "pings_seen", 0)))
        elif isinstance(message, str) and message.startswith("big:"):
            await ws.send("x" * int(message[4:]))
        elif message == "close4000":
            await ws.close(code=4000, reason="bye")
        else:
            await ws.send(message)


async def echo(context):
    async with websockets.serve(handler, "127.0.0.1", 0, ssl=context, create_protocol=CountingProtocol,
                                ping_interval=None, max_size=None) as server:
        print("PORT", server.sockets[0].getsockname()[1], flush=True)
        await asyncio.Future()


def stall():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("PORT", listener.getsockname()[1], flush=True)
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)  # never read, never answered


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="echo")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    if args.mode == "stall":
        stall()
        return
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    asyncio.run(echo(context))


if __name__ == "__main__":
    sys.exit(main())
