#!/usr/bin/python3
"""A small HTTPS server whose answers break in the ways a real network can:
bodies cut short, a stream closed without TLS close_notify, stalls.
Usage: faulty_server.py CERT KEY [ROOT]; prints its loopback port, then serves
until killed. Paths under /client/update/ are served from ROOT: a file as it
is, or, where NAME.fault names a fault instead, an endless body ("endless"), an
endless body after a redirect ("redirect-endless") or one byte a second
("drip"); NAME.sent then records how many body bytes went out."""
import os
import socket
import ssl
import sys
import threading
import time

BODY = bytes(range(256)) * 4  # 1024 bytes


def headers(extra):
    return ("HTTP/1.1 200 OK\r\n" + extra + "\r\n").encode()


CHUNK = bytes(range(256)) * 256  # 64 KiB
ENDLESS_LIMIT = 320 << 20  # an "endless" body ends here, cut without close_notify
DRIP_SECONDS = 40


def send_fault(tls, fault, sent_file):
    sent = 0
    try:
        if fault in ("endless", "redirect-endless"):
            if fault == "endless":
                tls.sendall(headers("Connection: close\r\n"))
            else:
                tls.sendall(b"HTTP/1.1 302 Found\r\nLocation: /ok\r\nConnection: close\r\n\r\n")
            while sent < ENDLESS_LIMIT:
                tls.sendall(CHUNK)
                sent += len(CHUNK)
        elif fault == "drip":
            tls.sendall(headers("Connection: close\r\n"))
            for _ in range(DRIP_SECONDS):
                tls.sendall(b"x")
                sent += 1
                time.sleep(1)
    finally:
        with open(sent_file + ".part", "w") as f:
            f.write(str(sent))
        os.rename(sent_file + ".part", sent_file)


def serve_root(tls, root, path):
    local = os.path.normpath(os.path.join(root, path[len("/client/update/"):]))
    if not local.startswith(root + os.sep):
        tls.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
    elif os.path.isfile(local + ".fault"):
        with open(local + ".fault") as f:
            send_fault(tls, f.read().strip(), local + ".sent")
    elif os.path.isfile(local):
        with open(local, "rb") as f:
            body = f.read()
        tls.sendall(headers("Content-Length: %d\r\n" % len(body)) + body)
        tls.unwrap()
    else:
        tls.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
        tls.unwrap()


def handle(ctx, conn, root):
    try:
        tls = ctx.wrap_socket(conn, server_side=True)
        request = b""
        while b"\r\n\r\n" not in request:
            data = tls.recv(4096)
            if not data:
                return
            request += data
        path = request.split(b" ")[1].decode()
        if root and path.startswith("/client/update/"):
            serve_root(tls, root, path)
        elif path == "/ok":
            tls.sendall(headers("Content-Length: 1024\r\n") + BODY)
            tls.unwrap()
        elif path == "/cut-raw":  # half the announced body, then a bare TCP close
            tls.sendall(headers("Content-Length: 1024\r\n") + BODY[:512])
        elif path == "/cut-clean":  # half the announced body, then a proper TLS close
            tls.sendall(headers("Content-Length: 1024\r\n") + BODY[:512])
            tls.unwrap()
        elif path == "/cut-chunked":  # a chunked body that never reaches its last chunk
            tls.sendall(headers("Transfer-Encoding: chunked\r\n") + b"200\r\n" + BODY[:512] + b"\r\n")
        elif path == "/until-close":  # no length: the body ends with a proper TLS close
            tls.sendall(headers("Connection: close\r\n") + BODY)
            tls.unwrap()
        elif path == "/until-close-raw":  # no length and no close_notify: truncation
            tls.sendall(headers("Connection: close\r\n") + BODY[:700])
        elif path == "/stall-headers":
            time.sleep(120)
        elif path == "/stall-body":
            tls.sendall(headers("Content-Length: 1024\r\n") + BODY[:100])
            time.sleep(120)
        elif path == "/slow-body":  # every byte arrives, slowly but never stalling
            tls.sendall(headers("Content-Length: 1024\r\n"))
            for i in range(0, 1024, 128):
                time.sleep(0.25)
                tls.sendall(BODY[i:i + 128])
            tls.unwrap()
        else:
            tls.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
            tls.unwrap()
    except (OSError, ssl.SSLError):
        pass
    finally:
        conn.close()


def main():
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[1], sys.argv[2])
    root = os.path.realpath(sys.argv[3]) if len(sys.argv) > 3 else None
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print(server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=handle, args=(ctx, conn, root), daemon=True).start()


if __name__ == "__main__":
    main()
