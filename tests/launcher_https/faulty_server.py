#!/usr/bin/python3
"""A small HTTPS server whose answers break in the ways a real network can:
bodies cut short, a stream closed without TLS close_notify, stalls.
Usage: faulty_server.py CERT KEY; prints its loopback port, then serves until
killed."""
import socket
import ssl
import sys
import threading
import time

BODY = bytes(range(256)) * 4  # 1024 bytes


def headers(extra):
    return ("HTTP/1.1 200 OK\r\n" + extra + "\r\n").encode()


def handle(ctx, conn):
    try:
        tls = ctx.wrap_socket(conn, server_side=True)
        request = b""
        while b"\r\n\r\n" not in request:
            data = tls.recv(4096)
            if not data:
                return
            request += data
        path = request.split(b" ")[1].decode()
        if path == "/ok":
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
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print(server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=handle, args=(ctx, conn), daemon=True).start()


if __name__ == "__main__":
    main()
