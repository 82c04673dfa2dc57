"""A plain-HTTP login service on 127.0.0.1 for the sample's tests: every POST
is answered with the JSON given as the first argument, whatever it carries
(or with the file named after --reply-file, for a reply too long for an
argument; with several --reply-file, the files in turn, the first again after
the last). Prints "LOGIN-PORT n", then serves until it is stopped."""
import http.server
import itertools
import sys

if sys.argv[1] == '--reply-file':
    files = sys.argv[2::2]
    assert sys.argv[1::2] == ['--reply-file'] * len(files)
    replies = []
    for name in files:
        with open(name, 'rb') as reply:
            replies.append(reply.read())
    REPLIES = itertools.cycle(replies)
else:
    REPLIES = itertools.repeat(sys.argv[1].encode())


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get('Content-Length') or 0)
        self.rfile.read(max(0, min(length, 65536)))
        reply = next(REPLIES)
        self.send_response(200)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(reply)))
        self.send_header('Connection', 'close')
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
print('LOGIN-PORT', server.server_address[1], flush=True)
server.serve_forever()
