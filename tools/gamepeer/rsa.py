"""Raw RSA (no padding) with a private key of PEM form, for the login block."""
from cryptography.hazmat.primitives import serialization


class PrivateKey:
    def __init__(self, pem):
        key = serialization.load_pem_private_key(pem, password=None)
        numbers = key.private_numbers()
        self.n = numbers.public_numbers.n
        self.e = numbers.public_numbers.e
        self.d = numbers.d
        self.p = numbers.p
        self.q = numbers.q
        self.size = (self.n.bit_length() + 7) // 8

    @classmethod
    def load(cls, path):
        with open(path, 'rb') as f:
            return cls(f.read())

    def decrypt(self, block):
        """The block as a big-endian number raised to d, as many bytes again."""
        if len(block) != self.size:
            raise ValueError('RSA block of %d bytes, key of %d' % (len(block), self.size))
        value = int.from_bytes(block, 'big')
        if value >= self.n:
            raise ValueError('RSA block not below the modulus')
        return pow(value, self.d, self.n).to_bytes(self.size, 'big')

    def encrypt(self, block):
        value = int.from_bytes(block, 'big')
        return pow(value, self.e, self.n).to_bytes(self.size, 'big')
