"""XTEA: 64-bit blocks, a 128-bit key of four words, 32 cycles, delta
0x9E3779B9, block by block without chaining. Words are little-endian on the
game connection; the word functions serve any byte order."""
import struct

DELTA = 0x9E3779B9
MASK = 0xFFFFFFFF
CYCLES = 32


def encrypt_words(v0, v1, key):
    total = 0
    for _ in range(CYCLES):
        v0 = (v0 + ((((v1 << 4) ^ (v1 >> 5)) + v1) ^ (total + key[total & 3]))) & MASK
        total = (total + DELTA) & MASK
        v1 = (v1 + ((((v0 << 4) ^ (v0 >> 5)) + v0) ^ (total + key[(total >> 11) & 3]))) & MASK
    return v0, v1


def decrypt_words(v0, v1, key):
    total = (DELTA * CYCLES) & MASK
    for _ in range(CYCLES):
        v1 = (v1 - ((((v0 << 4) ^ (v0 >> 5)) + v0) ^ (total + key[(total >> 11) & 3]))) & MASK
        total = (total - DELTA) & MASK
        v0 = (v0 - ((((v1 << 4) ^ (v1 >> 5)) + v1) ^ (total + key[total & 3]))) & MASK
    return v0, v1


# Worked-out blocks by (words, key, order): blocks are not chained, so an
# equal block gives an equal block, and a flood of one long text is worked
# out once. Bounded: a table past _KEPT blocks starts again.
_worked = {}
_KEPT = 1 << 12


def _blocks(data, key, words, order):
    if len(data) % 8:
        raise ValueError('XTEA data is not a multiple of 8 bytes')
    table = _worked.setdefault((words, tuple(key), order), {})
    if len(table) > _KEPT:
        table.clear()
    if len(_worked) > 8:
        _worked.clear()
        _worked[(words, tuple(key), order)] = table
    data = bytes(data)
    out = bytearray()
    for at in range(0, len(data), 8):
        block = data[at:at + 8]
        done = table.get(block)
        if done is None:
            done = table[block] = struct.pack(order + 'II', *words(*struct.unpack(order + 'II', block), key))
        out += done
    return bytes(out)


def encrypt(data, key, order='<'):
    return _blocks(data, key, encrypt_words, order)


def decrypt(data, key, order='<'):
    return _blocks(data, key, decrypt_words, order)
