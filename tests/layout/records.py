#!/usr/bin/env python3
"""Fails when src/lua declares a game record.

The game's records live in src/game/records, each with its Lua form; the Lua
engine's floor only offers the mechanism (the field tables, the conversions).
Flagged under src/lua:
  - a struct or class named like a record of src/game/records (defined or
    only declared);
  - a struct or class defined there that src/lua also gives a Lua form
    (a LuaRecord<Name> or Conv<Name> specialisation for it)."""
import os
import re
import sys

SOURCES = (".h", ".hpp", ".cpp", ".cc", ".inl", ".ipp")
DECLARED = re.compile(r"^\s*(?:struct|class)\s+(\w+)\s*(;|\{|:|$)", re.M)
FORM = re.compile(r"\b(?:LuaRecord|Conv)<\s*(\w+)\s*>")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def sources(folder):
    for where, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCES):
                path = os.path.join(where, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield path, COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), f.read())


def record_names(src):
    names = set()
    for path, text in sources(os.path.join(src, "game", "records")):
        if path.endswith((".h", ".hpp")):
            names.update(m.group(1) for m in DECLARED.finditer(text) if m.group(2) != ";")
    return names


def violations(src):
    records = record_names(src)
    lua = list(sources(os.path.join(src, "lua")))
    with_form = {name for _, text in lua for name in FORM.findall(text)}
    for path, text in lua:
        for m in DECLARED.finditer(text):
            name, defined = m.group(1), m.group(2) != ";"
            line = text.count("\n", 0, m.start(1)) + 1
            where = f"{os.path.relpath(path, os.path.dirname(src))}:{line}: {name}"
            if name in records:
                yield f"{where} is a record of src/game/records"
            elif defined and name in with_form:
                yield f"{where} is a record with its Lua form in src/lua"


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    found = list(violations(os.path.join(root, "src")))
    for v in found:
        print(v, file=sys.stderr)
    if found:
        print(f"{len(found)} game record(s) declared in src/lua: move them to src/game/records", file=sys.stderr)
        return 1
    print("src/lua declares no game record")
    return 0


if __name__ == "__main__":
    sys.exit(main())
