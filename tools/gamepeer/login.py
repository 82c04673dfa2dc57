"""The client's login message: decoded field by field as the client version
and game features lay it out, its RSA block decrypted, its padding and its
34-byte authentication trailer checked.

The trailer is marker (the tag's first byte), 0x01, and HMAC-SHA-256 under
the 32-byte key over: tag (3 bytes), u32 value, u8 byte, the first text, one
zero byte, the second text. For the login the value and byte are the
challenge, the first text the character name and the second the login key
(feature 69) or account name, line feed, password."""
import hashlib
import hmac
import struct

from .reader import Reader, ShortMessage

OPCODE = 0x0A
TRAILER = 34


class Auth:
    def __init__(self, key, tag):
        if len(key) != 32 or len(tag) != 3:
            raise ValueError('the authentication key is 32 bytes, the tag 3')
        self.key = key
        self.tag = tag

    @classmethod
    def parse(cls, text):
        """KEY:TAG in hexadecimal."""
        key, tag = text.split(':')
        return cls(bytes.fromhex(key), bytes.fromhex(tag))

    def auth_input(self, value, byte, first, second):
        return self.tag + struct.pack('<IB', value, byte) + first + b'\x00' + second

    def code(self, value, byte, first, second):
        return hmac.new(self.key, self.auth_input(value, byte, first, second), hashlib.sha256).digest()

    def trailer(self, value, byte, first, second):
        return bytes([self.tag[0], 0x01]) + self.code(value, byte, first, second)


class LoginError(Exception):
    pass


def decode(body, client, features, rsa_key, auth, challenge=(0, 0)):
    """The login message's fields as a dict. Raises LoginError when it does not
    follow the layout; the checks that can fail without losing the layout
    ('padding', 'trailer', 'rsa') are reported in the dict as 'ok' or 'bad'."""
    f = set(features)
    out = {}
    r = Reader(body)
    try:
        if r.u8() != OPCODE:
            raise LoginError('not a login message')
        out['os'] = r.u16()
        out['protocol'] = r.u16()
        if 64 in f:
            out['clientVersion'] = r.u32()
        if client >= 1281:
            out['clientVersionText'] = r.string()
        if client >= 1334:
            out['assetHash'] = r.string()
        elif 65 in f:
            out['contentRevision'] = r.u16()
        if 62 in f:
            out['pending'] = r.u8()
        size = rsa_key.size
        if r.left() != size + TRAILER:
            raise LoginError('%d bytes after the header, want an RSA block of %d and the trailer' % (r.left(), size))
        block = r.take(size)
        trailer = r.take(TRAILER)
        if 63 in f:
            block = rsa_key.decrypt(block)
        out.update(_decode_block(block, f, out))
    except ShortMessage as error:
        raise LoginError(str(error))
    value, byte = out.get('challengeTimestamp', 0), out.get('challengeRandom', 0)
    character = out['characterName'].encode('latin-1')
    if 69 in f:
        identity = out['loginKey'].encode('latin-1')
    else:
        identity = (out['account'] + '\n' + out['password']).encode('latin-1')
    want = auth.trailer(value, byte, character, identity)
    out['trailer'] = 'ok' if hmac.compare_digest(trailer, want) else 'bad'
    if 3 in f and (value, byte) != tuple(challenge):
        out['challenge'] = 'bad'
    return out


def _decode_block(block, f, head):
    out = {}
    r = Reader(block)
    if 63 in f:
        out['rsa'] = 'ok' if r.u8() == 0 else 'bad'
        out['xteaKey'] = [r.u32() for _ in range(4)]
    out['zero'] = r.u8()
    if 69 in f:
        out['loginKey'] = r.string()
        out['characterName'] = r.string()
    else:
        if 2 in f:
            out['account'] = r.string()
        else:
            out['account'] = str(r.u32())
        out['characterName'] = r.string()
        out['password'] = r.string()
        if 67 in f:
            out['authenticatorToken'] = r.string()
    if 3 in f:
        out['challengeTimestamp'] = r.u32()
        out['challengeRandom'] = r.u8()
    rest = r.rest()
    # What follows is the scripts' extended data (a string) and zero padding:
    # a non-zero first byte pair is taken as the string's length.
    if len(rest) >= 2 and rest[:2] != b'\x00\x00':
        data = Reader(rest)
        out['extendedData'] = data.string()
        rest = data.rest()
    out['padding'] = 'ok' if not any(rest) else 'bad'
    out['paddingSize'] = len(rest)
    return out
