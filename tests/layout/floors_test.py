#!/usr/bin/env python3
"""The floor check on small trees of its own: what it must flag and what it must let through."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import floors  # noqa: E402

# (including file, its include line, flagged)
CASES = [
    ("base/log/logger.cpp", '#include "lua/luainterface.h"', True),
    ("base/log/logger.cpp", '#include "markup/qvml.h"', True),
    ("base/window/x11window.cpp", '#include "graphics/image.h"', True),
    ("base/core/a.cpp", '#include "../../app/application.h"', True),
    ("base/core/a.cpp", "#include <bindings/luafunctions.h>", True),
    ("markup/qvml.cpp", '#include "ui/widget.h"', True),
    ("lua/luainterface.cpp", '#include "bindings/luafunctions.h"', True),
    ("graphics/painter.cpp", '#include "app/application.h"', True),
    ("net/connection.cpp", '#include "bindings/luafunctions.h"', True),
    ("mapview/mapview.cpp", '#include "app/application.h"', True),
    ("base/log/logger.cpp", '#include "base/core/clock.h"', False),
    ("base/log/logger.cpp", '#include "clock.h"', False),  # not next to it, not under src/: a system header
    ("lua/luainterface.cpp", '#include "markup/qvml.h"', True),
    ("lua/luavaluecasts.cpp", "#include <markup/qvml.h>", True),
    ("markup/qvml.cpp", '#include "lua/luainterface.h"', False),
    ("graphics/painter.cpp", '#include "lua/luainterface.h"', False),
    ("ui/widget.cpp", '#include "graphics/image.h"', False),
    ("bindings/application.cpp", '#include "app/application.h"', False),
    ("app/main.cpp", '#include "bindings/luafunctions.h"', False),
    ("base/log/logger.cpp", "#include <lua.h>", False),
    ("world/tile.cpp", '#include "game/game.h"', True),
    ("world/tile.h", "#include <mapview/mapview.h>", True),
    ("world/tile.cpp", '#include "app/application.h"', True),
    ("world/tile.cpp", '#include "assets/thingtype.h"', False),
    ("game/game.cpp", '#include "world/tiles/tile.h"', False),
    ("mapview/mapview.cpp", '#include "game/game.h"', False),
    ("ui/widget.cpp", '#include "html/htmlnode.h"', True),
    ("ui/widget.h", "#include <html/htmlnode.h>", True),
    ("ui/flexlayout.cpp", '#include "../html/htmlnode.h"', True),
    ("html/htmlnode.cpp", '#include "ui/widget.h"', False),
    ("html/htmlnode.cpp", '#include "htmlnode.h"', False),
]
HEADERS = ["lua/luainterface.h", "markup/qvml.h", "graphics/image.h", "app/application.h", "bindings/luafunctions.h",
           "ui/widget.h", "base/core/clock.h", "game/game.h", "mapview/mapview.h", "world/tile.h", "assets/thingtype.h",
           "html/htmlnode.h"]


class Floors(unittest.TestCase):
    def test_cases(self):
        for including, line, flagged in CASES:
            with self.subTest(including=including, line=line), tempfile.TemporaryDirectory() as root:
                src = os.path.join(root, "src")
                for header in HEADERS:
                    os.makedirs(os.path.dirname(os.path.join(src, header)), exist_ok=True)
                    open(os.path.join(src, header), "w").close()
                path = os.path.join(src, including)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write("// a file\n" + line + "\n")
                found = list(floors.violations(src))
                self.assertEqual(bool(found), flagged, found)
                if flagged:
                    self.assertIn(f"src/{including}:2:", found[0])


if __name__ == "__main__":
    unittest.main()
