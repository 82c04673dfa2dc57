#!/usr/bin/env python3
"""Fails when a source under src/ includes a header from a floor above its own.

Floors, from the ground up (a folder includes only from its own floor or below):
  0  src/base
  1  src/markup, src/lua
  2  the subsystems: src/graphics, src/ui, src/html, src/net, src/sound,
     src/assets, src/world, src/game, src/mapview
  3  src/bindings
  4  src/app
On floor 1, the modules stand above the Lua engine: src/lua includes nothing
of src/markup. On floor 2, src/world stands below the game and the map view:
it includes nothing of src/game or src/mapview (it reaches them through its
seams); src/ui stands below src/html and includes nothing of it (what a
widget needs of its HTML node is declared in src/ui, defined in src/html).
Every #include, quoted or angled, that names a file of the tree (next to the
including file, or under src/) is checked; other headers are the system's.
src/bindings is not checked: it registers the application itself with Lua, so
it reaches into src/app."""
import os
import re
import sys

FLOORS = {"base": 0, "markup": 1, "lua": 1, "bindings": 3, "app": 4}
for name in ("graphics", "ui", "html", "net", "sound", "assets", "world", "game", "mapview"):
    FLOORS[name] = 2
UNCHECKED = {"bindings", "app"}
# Folders of one floor that a folder must not include all the same.
APART = {"world": {"game", "mapview"}, "ui": {"html"}, "lua": {"markup"}}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".inl", ".ipp")


def folder_of(src, path):
    """The top folder under src/ of a path, or None when it lies elsewhere."""
    rel = os.path.relpath(path, src)
    if rel.startswith(".."):
        return None
    return rel.split(os.sep)[0]


def resolve(src, including, header):
    for base in (os.path.dirname(including), src):
        candidate = os.path.normpath(os.path.join(base, header))
        if os.path.isfile(candidate):
            return candidate
    return None


def violations(src):
    for folder, dirs, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(folder, name)
            own = folder_of(src, path)
            if own not in FLOORS or own in UNCHECKED:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                target = resolve(src, path, m.group(1))
                if not target:
                    continue
                other = folder_of(src, target)
                if other not in FLOORS:
                    continue
                line = text.count("\n", 0, m.start()) + 1
                where = f"{os.path.relpath(path, os.path.dirname(src))}:{line}: src/{own} includes {m.group(1)}"
                if FLOORS[other] > FLOORS[own]:
                    yield f"{where} from src/{other}, a floor above it"
                elif other in APART.get(own, ()):
                    yield f"{where} from src/{other}, which stands above it"


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    found = list(violations(os.path.join(root, "src")))
    for v in found:
        print(v, file=sys.stderr)
    if found:
        print(f"{len(found)} include(s) run up a floor: move the code down, or have the upper floor install a hook",
              file=sys.stderr)
        return 1
    print("every include stays on its floor or below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
