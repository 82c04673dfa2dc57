"""Our loopback game server for the tests and the sample: the framing and
XTEA of the game connection, raw RSA for the login block, encoders and
decoders of the game messages, and a server that plays a scripted session.

  python3 -m gamepeer serve --session S --key K --auth KEY:TAG
  python3 -m gamepeer selftest
  python3 -m gamepeer opcodes --client V [--features 1,2,...]
"""
