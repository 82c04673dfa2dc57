#!/usr/bin/env python3
"""Login service for the login tests: answers by path from a table of reply
cases and records every request (headers, body, and the authentication code
that Python's hmac gives for the credentials sent) as one JSON line."""
import argparse
import hashlib
import hmac
import http.server
import json
import ssl
import sys

SESSION = "s3ss10n-\"quoted\"-token"
# A refusal of characters of one to four bytes, sent as JSON escapes.
LONG_REFUSAL = "a\u00e9\u20ac\U0001F600" * 25000
LONG_REASON = " ".join(["Denied"] * 1000)
REPLIES = {
    "/ok": (200, "OK", json.dumps({"errorCode": 0, "session": SESSION,
                                   "playdata": {"characters": [], "worlds": []}})),
    "/code5": (200, "OK", json.dumps({"errorCode": 5})),
    "/notjson": (200, "OK", "this is not json"),
    "/401": (401, "Unauthorized Here", json.dumps({"errorCode": 3, "errorMessage": "bad password"})),
    "/404": (404, "", "no such page"),
    "/nopd": (200, "OK", json.dumps({"session": "x"})),
    "/pdarray": (200, "OK", json.dumps({"session": "x", "playdata": []})),
    # Error codes that do not fit a 32-bit integer, beside a valid session.
    "/code2p32": (200, "OK", json.dumps({"errorCode": 2 ** 32, "session": SESSION,
                                         "playdata": {"characters": [], "worlds": []}})),
    "/float401": (401, "Unauthorized", json.dumps({"errorCode": 1e10})),
    "/minus2p32": (403, "Forbidden", json.dumps({"errorCode": -2 ** 32, "errorMessage": "m"})),
    "/longrefusal": (200, "OK", json.dumps({"errorCode": 3, "errorMessage": LONG_REFUSAL})),
    "/longreason": (401, LONG_REASON, json.dumps({"errorCode": 3, "errorMessage": "m"})),
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--auth-key", required=True)
    ap.add_argument("--auth-tag", required=True)
    ap.add_argument("--log", required=True)
    args = ap.parse_args()
    auth_key = bytes.fromhex(args.auth_key)
    auth_tag = bytes.fromhex(args.auth_tag)
    log = open(args.log, "a", encoding="utf-8")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            raw = self.rfile.read(length)
            record = {"path": self.path, "headers": {k.lower(): v for k, v in self.headers.items()}}
            try:
                body = json.loads(raw)
                record["body"] = body
                identity = (body["email"] + "\n" + body["password"]).encode()
                message = auth_tag + b"\0\0\0\0" + b"\0" + b"\0" + identity
                record["expectedAuth"] = hmac.new(auth_key, message, hashlib.sha256).hexdigest()
            except Exception as e:  # recorded, the test fails on it
                record["error"] = str(e)
            log.write(json.dumps(record) + "\n")
            log.flush()
            status, reason, text = REPLIES.get(self.path, (404, "Not Found", ""))
            data = text.encode()
            self.send_response(status, reason)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port", server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
