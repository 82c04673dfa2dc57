#!/bin/sh
# The RSA test key of the game login's RSA block (tests only): a 1024-bit
# private key for the peer and its numbers in decimal for the client.
# Usage: tools/make-game-key.sh [folder]  (default tests/fixtures/game)
set -eu
out=${1:-$(dirname "$0")/../tests/fixtures/game}
mkdir -p "$out"
openssl genrsa -out "$out/rsa-test-key.pem" 1024
PYTHONPATH="$(dirname "$0")" python3 -m gamepeer rsa-numbers --key "$out/rsa-test-key.pem" > "$out/rsa-test-key.txt"
