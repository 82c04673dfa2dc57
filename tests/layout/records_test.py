#!/usr/bin/env python3
"""The game-record check on small trees of its own: what it must flag and what it must let through."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import records  # noqa: E402

GAME_RECORD = "#pragma once\nstruct ForgeItem\n{\n    int id = 0;\n};\n"

# (file under src/lua, its text, flagged)
CASES = [
    ("lua/a.h", "struct ForgeItem\n{\n};\n", True),
    ("lua/a.h", "struct ForgeItem;\n", True),
    ("lua/a.cpp", "class ForgeItem : public Base {};\n", True),
    ("lua/a.h", "struct Stats\n{\n    int a = 0;\n};\ntemplate<>\nstruct LuaRecord<Stats>\n{\n};\n", True),
    ("lua/a.h", "struct Stats { int a; };\ntemplate<>\nstruct Conv<Stats>\n{\n};\n", True),
    ("lua/a.h", "template<>\nstruct LuaRecord<Position>\n{\n};\n", False),  # a value of the base floor
    ("lua/a.h", "struct LuaField\n{\n};\n", False),
    ("lua/a.h", "// struct ForgeItem\n/*\nstruct ForgeItem\n{\n};\n*/\n", False),
    ("lua/a.h", "struct ForgeItems\n{\n};\n", False),
    ("lua/a.h", "class LuaInterface;\nstruct lua_State;\n", False),
]


class Records(unittest.TestCase):
    def test_cases(self):
        for path, text, flagged in CASES:
            with self.subTest(path=path, text=text), tempfile.TemporaryDirectory() as root:
                src = os.path.join(root, "src")
                os.makedirs(os.path.join(src, "game", "records"))
                with open(os.path.join(src, "game", "records", "forge.h"), "w") as f:
                    f.write(GAME_RECORD)
                full = os.path.join(src, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write(text)
                found = list(records.violations(src))
                self.assertEqual(bool(found), flagged, found)
                if flagged:
                    self.assertIn(f"src/{path}:", found[0])

    def test_records_outside_src_lua_are_theirs(self):
        with tempfile.TemporaryDirectory() as root:
            src = os.path.join(root, "src")
            for folder in ("game/records", "lua", "game"):
                os.makedirs(os.path.join(src, folder), exist_ok=True)
            with open(os.path.join(src, "game", "records", "forge.h"), "w") as f:
                f.write(GAME_RECORD + "template<>\nstruct LuaRecord<ForgeItem>\n{\n};\n")
            with open(os.path.join(src, "game", "forge.cpp"), "w") as f:
                f.write("struct ForgeItem;\n")
            self.assertEqual(list(records.violations(src)), [])


if __name__ == "__main__":
    unittest.main()
