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


def _blocks(data, key, words, order):
    if len(data) % 8:
        raise ValueError('XTEA data is not a multiple of 8 bytes')
    out = bytearray()
    for at in range(0, len(data), 8):
        v0, v1 = struct.unpack_from(order + 'II', data, at)
        out += struct.pack(order + 'II', *words(v0, v1, key))
    return bytes(out)


def encrypt(data, key, order='<'):
    return _blocks(data, key, encrypt_words, order)


def decrypt(data, key, order='<'):
    return _blocks(data, key, decrypt_words, order)
