#!/usr/bin/env python3
"""What a hostile server's floods cost the release client on sample/, read
from its resident size (VmRSS, sampled every 100 ms).

    tools/flood-memory.py [--client PATH] [--games N] [--retries N] [--only NAME ...]

The client (default build/release/src/Dornavel, as ./run.sh builds it) runs
on sample/ under an Xvfb display of its own, against the demo world turned
hostile (tools/gamepeer) or a plain login service
(tests/sample_game/login_service.py), keyed by xdotool. Each flood runs in a
client of its own and prints one line, in MB over the resident size at the
point it names (the login window, or the game's start):

  says       20,000 says of 1,000 characters from new names, 32 a frame, on a square 8
             columns east of the player; peak, then after the speeches'
             60 s (the game still on), then after the game's end
  names      10 new creatures a frame named by 3,300 characters for 30 s,
             then the game's end; peak and 8 s after the end
  games      games in a row, each 1.5 s of says from new names, new
             creatures named by 1,000 characters and new VIPs, then the
             server's end and a new login; at each game's start and after
  login-*    login answers of many small values retried: 65,000
             characters (valid), 130,000 cut at the 4 MiB cap (not JSON),
             300,000 more keys in playdata; peak and after
Needs Xvfb, xdotool and python3 (tools/packages.txt)."""
import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOGIN_CAP = 4 << 20  # the client's cap on a login answer
MONSTER_IDS = 0x40100000  # past the demo world's own ids


def words(length):
    text = ''
    while len(text) < length:
        text += 'the long line of a hostile world goes on '
    return text[:length]


class Sampler:
    """The client's VmRSS in KiB every 100 ms; peak() since the last reset."""

    def __init__(self, pid):
        self.pid, self.now, self.top = pid, 0, 0
        self.lock = threading.Lock()
        self.done = False
        threading.Thread(target=self.run, daemon=True).start()
        while not self.now and not self.done:
            time.sleep(0.01)

    def read(self):
        try:
            with open('/proc/%d/status' % self.pid) as status:
                for line in status:
                    if line.startswith('VmRSS:'):
                        return int(line.split()[1])
        except OSError:
            pass
        return 0

    def run(self):
        while not self.done:
            value = self.read()
            if not value:
                self.done = True
                break
            with self.lock:
                self.now, self.top = value, max(self.top, value)
            time.sleep(0.1)

    def reset(self):
        with self.lock:
            self.top = self.now = self.read() or self.now
            return self.now

    def peak(self):
        with self.lock:
            return max(self.top, self.now)


class Display:
    """An Xvfb display of our own."""

    def __init__(self):
        for _ in range(50):
            n = 200 + random.randrange(600)
            if not os.path.exists('/tmp/.X11-unix/X%d' % n) and not os.path.exists('/tmp/.X%d-lock' % n):
                break
        self.name = ':%d' % n
        self.process = subprocess.Popen(['Xvfb', self.name, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp',
                                         '-noreset'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists('/tmp/.X11-unix/X%d' % n):
                return
            time.sleep(0.05)
        raise SystemExit('Xvfb did not start on ' + self.name)

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Background:
    """A program whose output goes to a file; line() waits for a line."""

    def __init__(self, argv, folder, name, env=None, cwd=None):
        self.path = os.path.join(folder, name + '.out')
        self.file = open(self.path, 'wb')
        self.process = subprocess.Popen(argv, stdout=self.file, stderr=subprocess.STDOUT, env=env, cwd=cwd)

    def out(self):
        with open(self.path, 'rb') as f:
            return f.read().decode('utf-8', 'replace')

    def count(self, text):
        return self.out().count(text)

    def wait(self, text, times=1, timeout=60.0):
        """True once `text` came `times` times."""
        until = time.monotonic() + timeout
        while time.monotonic() < until:
            if self.count(text) >= times:
                return True
            if self.process.poll() is not None:
                return self.count(text) >= times
            time.sleep(0.05)
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.file.close()


class Client(Background):
    """The client on sample/ with a HOME of its own."""

    def __init__(self, binary, display, folder, login_port):
        home = os.path.join(folder, 'home')
        os.makedirs(home, exist_ok=True)
        env = dict(os.environ, DISPLAY=display.name, HOME=home, ALSOFT_DRIVERS='null',
                   XDG_CONFIG_HOME=home + '/.config', XDG_DATA_HOME=home + '/.local/share',
                   XDG_STATE_HOME=home + '/.local/state', XDG_CACHE_HOME=home + '/.cache')
        self.display = display
        super().__init__([binary, '--sample-login=%d' % login_port], folder, 'client', env,
                         os.path.join(ROOT, 'sample'))
        if not self.wait('[sample] login window shown', timeout=60):
            raise SystemExit('the client showed no login window:\n' + self.out()[-4000:])
        self.window = ''
        for _ in range(100):
            found = self.xdotool('search', '--onlyvisible', '--name', '^Dornavel sample').split()
            if found:
                self.window = found[0]
                break
            time.sleep(0.1)
        if not self.window:
            raise SystemExit('no window of the client')
        time.sleep(1)
        self.rss = Sampler(self.process.pid)

    def xdotool(self, *args):
        return subprocess.run(['xdotool'] + list(args), env=dict(os.environ, DISPLAY=self.display.name),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout

    def key(self, name):
        self.xdotool('windowfocus', '--sync', self.window)
        self.xdotool('key', name)

    def enter(self, games):
        """From the login window into the game: the games-th start."""
        logins = self.count('[sample] characters ')
        self.key('Return')
        if not self.wait('[sample] characters ', logins + 1):
            raise SystemExit('no character list:\n' + self.out()[-4000:])
        self.key('Return')
        if not self.wait('[sample] console at ', games, timeout=60):
            raise SystemExit('the game did not start:\n' + self.out()[-4000:])

    def ended(self, games, timeout=600.0):
        """The login window back after the games-th game."""
        return self.wait('[sample] login window: ', games, timeout)

    def close(self):
        self.stop()


def mb(kib):
    return '%+5.0f' % (kib / 1024)


class Run:
    def __init__(self, args):
        self.args = args
        self.display = Display()

    def folder(self):
        return tempfile.mkdtemp(prefix='flood-memory-')

    def demo(self, folder, hostile):
        with open(os.path.join(ROOT, 'tools/gamepeer/sessions/demo.json'), encoding='utf-8') as f:
            world = json.load(f)
        world['hold'] = 3600  # only the flood changes what the client holds
        world['hostile'] = hostile
        path = os.path.join(folder, 'world.json')
        with open(path, 'w', encoding='utf-8') as f:
            json.dump(world, f)
        env = dict(os.environ, PYTHONPATH=os.path.join(ROOT, 'tools'), PYTHONDONTWRITEBYTECODE='1')
        peer = Background([sys.executable, '-m', 'gamepeer', 'demo', '--world', path], folder, 'peer', env)
        if not peer.wait('LOGIN-PORT ', timeout=30):
            raise SystemExit('the demo world did not start:\n' + peer.out())
        return peer, world, int(re.search(r'LOGIN-PORT (\d+)', peer.out()).group(1))

    def in_world(self, hostile, body):
        folder = self.folder()
        peer, world, port = self.demo(folder, hostile(self.world_desc()))
        client = Client(self.args.client, self.display, folder, port)
        try:
            return body(client, peer)
        finally:
            client.close()
            peer.stop()
            shutil.rmtree(folder, ignore_errors=True)

    def world_desc(self):
        with open(os.path.join(ROOT, 'tools/gamepeer/sessions/demo.json'), encoding='utf-8') as f:
            return json.load(f)

    # --- the floods ---
    def says(self):
        quiet = 62

        def hostile(world):
            x, y, z = world['start']
            say = {'message': 'talk', 'name': 'Speaker {n}', 'level': 1, 'mode': 1, 'position': [x + 8, y, z],
                   'text': words(1000)}
            # A frame holds at most 64 KiB: 32 says of 1,000 characters a
            # frame, sent as fast as the client reads them.
            frames = 20000 // 32
            # SENT once the last frame is out, then the game goes on quiet.
            return {'send': [say] * 32, 'frames': frames, 'total': frames, 'pause': quiet, 'progress': frames,
                    'close': True}

        return self.in_world(hostile, lambda client, peer: self.says_body(client, peer, quiet))

    def says_body(self, client, peer, quiet):
        client.enter(1)
        start = client.rss.reset()
        if not peer.wait('SENT ', timeout=900):
            raise SystemExit('the flood did not end')
        time.sleep(quiet - 2)
        peak = client.rss.peak()
        held = client.rss.reset()
        if not client.ended(1, 60):
            raise SystemExit('the game did not end')
        time.sleep(3)
        after = client.rss.reset()
        return 'says      peak %s MB, 60 s after the flood %s MB, after the game %s MB (over the game\'s start)' % (
            mb(peak - start), mb(held - start), mb(after - start))

    def names(self):
        def hostile(world):
            x, y, z = world['start']
            add = {'message': 'tile_add_thing', 'centre': world['start'], 'position': [x + 1, y, z],
                   'thing': {'creature': 0, 'kind': 'new', 'class': 1, 'outfit': {'type': 2},
                             'name': ('Creature {n} ' + words(3300))[:3300]}}
            # Ten to a frame, which holds at most 64 KiB.
            return {'send': [add] * 10, 'ids': MONSTER_IDS, 'seconds': 30, 'close': True}

        def body(client, peer):
            client.enter(1)
            start = client.rss.reset()
            if not client.ended(1, 600):
                raise SystemExit('the game did not end')
            peak = client.rss.peak()
            time.sleep(8)
            after = client.rss.reset()
            return 'names     peak %s MB, 8 s after the game %s MB (over the game\'s start)' % (
                mb(peak - start), mb(after - start))
        return self.in_world(hostile, body)

    def games(self):
        games = self.args.games

        def hostile(world):
            x, y, z = world['start']
            say = {'message': 'talk', 'name': 'Speaker {n}', 'level': 1, 'mode': 1, 'position': [x + 2, y, z],
                   'text': words(200)}
            add = {'message': 'tile_add_thing', 'centre': world['start'], 'position': [x + 1, y, z],
                   'thing': {'creature': 0, 'kind': 'new', 'class': 1, 'outfit': {'type': 2},
                             'name': ('Creature {n} ' + words(1000))[:1000]}}
            vip = {'message': 'vip_add', 'id': 0, 'name': 'Friend {n} ' + words(1000), 'status': 1}
            return {'send': [say, say, add, vip], 'ids': MONSTER_IDS, 'seconds': 1.5, 'close': True}

        def body(client, peer):
            shown = client.rss.reset()
            starts = []
            peak = shown
            for game in range(1, games + 1):
                client.enter(game)
                starts.append(client.rss.reset())
                if not client.ended(game, 120):
                    raise SystemExit('game %d did not end' % game)
                time.sleep(0.5)
                peak = max(peak, client.rss.peak())
            time.sleep(3)
            after = client.rss.reset()
            picked = sorted({1, 2, 3, 5, 10, games} & set(range(1, games + 1)))
            at = ', '.join('%d: %s' % (g, mb(starts[g - 1] - shown).strip()) for g in picked)
            return 'games     at the start of game %s MB; peak %s MB; after %d games %s MB (over the login window)' % (
                at, mb(peak - shown).strip(), games, mb(after - shown).strip())
        return self.in_world(hostile, body)

    def login(self, name, reply, accepted):
        folder = self.folder()
        path = os.path.join(folder, 'reply.json')
        with open(path, 'wb') as f:
            f.write(reply)
        service = Background([sys.executable, os.path.join(ROOT, 'tests/sample_game/login_service.py'),
                              '--reply-file', path], folder, 'login')
        try:
            if not service.wait('LOGIN-PORT ', timeout=30):
                raise SystemExit('the login service did not start')
            port = int(re.search(r'LOGIN-PORT (\d+)', service.out()).group(1))
            client = Client(self.args.client, self.display, folder, port)
            try:
                shown = client.rss.reset()
                firsts = None
                for retry in range(1, self.args.retries + 1):
                    client.key('Return')
                    mark = '[sample] characters ' if accepted else '[sample] login refused'
                    if not client.wait(mark, retry, timeout=60):
                        raise SystemExit('%s: no answer to retry %d:\n%s' % (name, retry, client.out()[-2000:]))
                    if accepted:
                        client.key('Escape')
                        if not client.wait('[sample] login window shown', retry + 1, timeout=60):
                            raise SystemExit('%s: no login window after retry %d' % (name, retry))
                    time.sleep(0.2)
                    if retry == 1:
                        firsts = client.rss.now
                time.sleep(2)
                after = client.rss.now
                return '%-9s %5d KB, peak %s MB, after the first %s MB, after %d %s MB (over the login window)' % (
                    name, len(reply) // 1024, mb(client.rss.peak() - shown), mb(firsts - shown), self.args.retries,
                    mb(after - shown))
            finally:
                client.close()
        finally:
            service.stop()
            shutil.rmtree(folder, ignore_errors=True)

    def logins(self):
        world = {'id': 0, 'name': 'World', 'externaladdress': '127.0.0.1', 'externalport': 7172}

        def character(i):
            return {'name': 'Character %d' % i, 'worldid': 0, 'level': 8, 'vocation': 'N'}

        def answer(characters, extra=0):
            playdata = {'worlds': [world], 'characters': [character(i) for i in range(characters)]}
            for i in range(extra):
                playdata['k%d' % i] = 0
            return json.dumps({'session': '0123', 'playdata': playdata}, separators=(',', ':')).encode()

        valid = answer(65000)
        assert len(valid) < LOGIN_CAP, len(valid)
        print(self.login('login-65k', valid, True), flush=True)
        cut = answer(130000)[:LOGIN_CAP]
        print(self.login('login-cut', cut, False), flush=True)
        keys = answer(1, 300000)
        assert len(keys) < LOGIN_CAP, len(keys)
        return self.login('login-keys', keys, True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--client', default=os.path.join(ROOT, 'build/release/src/Dornavel'))
    parser.add_argument('--games', type=int, default=20)
    parser.add_argument('--retries', type=int, default=20)
    parser.add_argument('--only', nargs='*', choices=['says', 'names', 'games', 'login'])
    args = parser.parse_args()
    if not os.access(args.client, os.X_OK):
        raise SystemExit('no client at %s: build it with ./run.sh\'s cmake line' % args.client)
    run = Run(args)
    try:
        for flood in args.only or ['says', 'names', 'games', 'login']:
            began = time.monotonic()
            line = {'says': run.says, 'names': run.names, 'games': run.games, 'login': run.logins}[flood]()
            print(line, '(%.0f s)' % (time.monotonic() - began), flush=True)
    finally:
        run.display.stop()


if __name__ == '__main__':
    main()
