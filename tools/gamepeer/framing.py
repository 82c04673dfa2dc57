"""The frames of the game connection, both ways.

Length framing (client versions below 1405): u16 size of what follows; a u32
check field when sequence numbers or the checksum are on (the sequence number
wins; the checksum is the Adler-32 of every byte after the field); with XTEA
an encrypted run of u16 inner length, body and zero padding to 8 bytes.

Block framing (1405 and later): u16 block count, the u32 check field, then
padding count p, body and p zero bytes (a multiple of 8), encrypted with XTEA
when it is on. The block count is (check + run - 4) // 8.

A server frame whose sequence field has bit 31 set carries a raw deflate body:
either a whole stream per message (mode 1) or one stream across messages,
sync-flushed (mode 2)."""
import struct
import zlib

from . import xtea

COMPRESSED = 0x80000000


class Options:
    """One direction's framing state; `number` is the next sequence number."""

    def __init__(self, block=False, checksum=False, sequence=False, key=None):
        self.block = block
        self.checksum = checksum
        self.sequence = sequence
        self.key = key
        self.number = 0

    def has_check(self):
        return self.sequence or self.checksum


class FrameError(Exception):
    pass


def frame(body, opts, compressed=False, number=None):
    """The wire bytes of one message; takes the next sequence number unless given."""
    if opts.block:
        pad = 7 - len(body) % 8
        run = bytes([pad]) + body + bytes(pad)
    else:
        run = body
        if opts.key:
            run = struct.pack('<H', len(body)) + body
            run += bytes(-len(run) % 8)
    if opts.key:
        run = xtea.encrypt(run, opts.key)
    if opts.sequence:
        if number is None:
            number = opts.number
            opts.number += 1
        check = struct.pack('<I', (number & 0x7FFFFFFF) | (COMPRESSED if compressed else 0))
    elif opts.checksum:
        check = struct.pack('<I', zlib.adler32(run))
    else:
        check = b''
    rest = check + run
    size = (len(rest) - 4) // 8 if opts.block else len(rest)
    return struct.pack('<H', size) + rest


def rest_size(header, opts):
    """How many bytes follow the 2-byte size field."""
    (value,) = struct.unpack('<H', header)
    return value * 8 + 4 if opts.block else value


def unframe(rest, opts):
    """The body of a frame (the bytes after its size field) and what its check
    field said: {'sequence': n} or {'checksum': 'ok'}. Raises FrameError."""
    info = {}
    if opts.has_check():
        if len(rest) < 4:
            raise FrameError('frame shorter than its check field')
        (field,) = struct.unpack_from('<I', rest)
        rest = rest[4:]
        if opts.sequence:
            info['sequence'] = field
            if field != opts.number:
                raise FrameError('sequence number %d, expected %d' % (field, opts.number))
            opts.number += 1
        elif field != zlib.adler32(rest):
            raise FrameError('checksum mismatch')
        else:
            info['checksum'] = 'ok'
    if opts.key:
        if len(rest) % 8:
            raise FrameError('encrypted run of %d bytes' % len(rest))
        rest = xtea.decrypt(rest, opts.key)
    if opts.block:
        if not rest:
            raise FrameError('empty block run')
        pad = rest[0]
        if 1 + pad > len(rest) or any(rest[len(rest) - pad:]):
            raise FrameError('bad block padding %d' % pad)
        return rest[1:len(rest) - pad], info
    if opts.key:
        (inner,) = struct.unpack_from('<H', rest)
        if inner + 2 > len(rest) or any(rest[2 + inner:]):
            raise FrameError('bad inner length %d' % inner)
        return rest[2:2 + inner], info
    return rest, info


class Compressor:
    """Deflates server bodies: mode 1 a whole raw stream per message, mode 2
    one stream across messages (optionally without the sync tail)."""

    def __init__(self, mode, strip_tail=False):
        self.mode = mode
        self.strip_tail = strip_tail
        self.stream = zlib.compressobj(wbits=-15)

    def __call__(self, body):
        if self.mode == 1:
            one = zlib.compressobj(wbits=-15)
            return one.compress(body) + one.flush(zlib.Z_FINISH)
        packed = self.stream.compress(body) + self.stream.flush(zlib.Z_SYNC_FLUSH)
        if self.strip_tail and packed.endswith(b'\x00\x00\xff\xff'):
            packed = packed[:-4]
        return packed
