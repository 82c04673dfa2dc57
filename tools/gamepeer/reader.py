"""Little-endian field reads over a message body."""
import struct


class ShortMessage(Exception):
    pass


class Reader:
    def __init__(self, data, pos=0):
        self.data = bytes(data)
        self.pos = pos

    def take(self, count):
        if count < 0 or self.pos + count > len(self.data):
            raise ShortMessage('message ends at %d, %d more bytes wanted at %d' % (len(self.data), count, self.pos))
        out = self.data[self.pos:self.pos + count]
        self.pos += count
        return out

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack('<H', self.take(2))[0]

    def u32(self):
        return struct.unpack('<I', self.take(4))[0]

    def u64(self):
        return struct.unpack('<Q', self.take(8))[0]

    def string(self):
        return self.take(self.u16()).decode('latin-1')

    def left(self):
        return len(self.data) - self.pos

    def rest(self):
        return self.take(self.left())


class Writer:
    def __init__(self):
        self.data = bytearray()

    def u8(self, v):
        self.data += struct.pack('<B', v)
        return self

    def u16(self, v):
        self.data += struct.pack('<H', v)
        return self

    def u32(self, v):
        self.data += struct.pack('<I', v)
        return self

    def u64(self, v):
        self.data += struct.pack('<Q', v)
        return self

    def string(self, text):
        raw = text.encode('latin-1') if isinstance(text, str) else bytes(text)
        self.u16(len(raw))
        self.data += raw
        return self

    def raw(self, data):
        self.data += data
        return self

    def bytes(self):
        return bytes(self.data)
