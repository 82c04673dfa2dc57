#!/usr/bin/env python3
"""The one generator of asset fixtures for the tests and the sample.

Every fixture is described as text by the test that needs it (or in
tests/fixtures); nothing here comes from an existing game.

  make-assets.py encode SCHEMA OUT [TEXT]
      Writes the protobuf file OUT from the text-format description TEXT
      (standard input when absent or '-') through `protoc --encode`.
      SCHEMA: appearances, staticdata or sounds (the root message of each).
  make-assets.py decode SCHEMA FILE
      Prints FILE as text through `protoc --decode`.
"""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROTO_DIR = os.path.join(ROOT, "src", "assets", "proto")

# schema name -> (file, fully qualified root message)
SCHEMAS = {
    "appearances": ("appearances.proto", "pallirex.protobuf.appearances.Appearances"),
    "staticdata": ("staticdata.proto", "pallirex.protobuf.staticdata.Staticdata"),
    "sounds": ("sounds.proto", "pallirex.protobuf.sounds.Sounds"),
}


def protoc(mode, schema, data):
    if schema not in SCHEMAS:
        raise SystemExit(f"make-assets: unknown schema '{schema}' (one of {', '.join(SCHEMAS)})")
    proto, root = SCHEMAS[schema]
    done = subprocess.run(["protoc", "-I", PROTO_DIR, f"--{mode}={root}", proto],
                          input=data, capture_output=True, check=False)
    if done.returncode != 0:
        sys.stderr.write(done.stderr.decode(errors="replace"))
        raise SystemExit(f"make-assets: protoc --{mode} failed for {schema}")
    return done.stdout


def encode(schema, out, text):
    data = protoc("encode", schema, text)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(data)


def read_input(name):
    if name in (None, "-"):
        return sys.stdin.buffer.read()
    with open(name, "rb") as f:
        return f.read()


def main(argv):
    if len(argv) >= 3 and argv[0] == "encode":
        encode(argv[1], argv[2], read_input(argv[3] if len(argv) > 3 else None))
        return 0
    if len(argv) == 3 and argv[0] == "decode":
        sys.stdout.buffer.write(protoc("decode", argv[1], read_input(argv[2])))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
