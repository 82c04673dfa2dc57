#!/usr/bin/env python3
"""The started-program check: which words of code and scripts it takes for programs."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import started_programs as sp  # noqa: E402

# C++ source text, the programs it starts.
CPP = [
    ('run("xset q");', ["xset"]),
    ('run("xdpyinfo").out;', ["xdpyinfo"]),
    ('sh("convert " + quote(a) + " -scale 400% " + quote(b));', ["convert"]),
    ('sh("cd " + tree + " && zip -qr out.zip pkg | sort");', ["zip", "sort"]),
    ('run(fmt::format("timeout 20 xdotool search --pid {}", pid));', ["timeout", "xdotool"]),
    ('Process p({"openbox", "--sm-disable"});', ["openbox"]),
    ('spawn({"/usr/sbin/nginx", "-p", dir});', ["nginx"]),
    ('const std::string cmd = "localedef -i de_DE -f UTF-8 x";', ["localedef"]),
    ('script = "#!/bin/sh\\nprintf x > \\"$1.tmp\\"\\nmv \\"$1.tmp\\" \\"$1\\"\\n";', ["mv"]),
    ('run("/usr/bin/python3 -c " + quote("import sys\\nfrom PIL import Image\\n"));', ["python3", "python3:PIL"]),
    # prose, data and Lua are no commands
    ('EXPECT_EQ(ids[t][s], ids[0][s]) << "size " << s;', []),
    ('const Case cases[] = {{"red ", "invalid"}, {"file", true}, {"dir", false}};', []),
    ('run("w = Widget.create() l = Layout.create(w)");', []),
    ('sh("unzip -Z -l " + quote(zip) + " link | grep -c x");', ["unzip", "grep"]),
    ('{"/etc/passwd http://a", ""}', []),
    ('fprintf(stderr, "tree %s\\nlast %s u%d\\n", a, b, c);', []),
    ('const char* lua = R"(os.execute("xset q"))";', []),
]
SHELL = [
    ("cmake --build build/asan -j \"$jobs\"", ["cmake"]),
    ("  Xvfb \":$n\" -screen 0 1280x1024x24 >\"$scratch/xvfb.log\" 2>&1 &", ["Xvfb"]),
    ("$sudo apt-get install -y \"${missing[@]}\" >/dev/null", ["apt-get"]),
    ("exec xvfb-run -a -s '-screen 0' \"$root/build/release/src/Dornavel\" \"$@\"", ["xvfb-run"]),
    ("if [ -x tools/fuzz.sh ]; then tools/fuzz.sh || status=1; fi", []),
    ("for p in \"${wanted[@]}\"; do dpkg-query -W \"$p\" | grep -q x || missing+=(\"$p\"); done", ["dpkg-query", "grep"]),
    ("# cmake is run here", []),
]


def programs(found):
    return sorted(name for _, name in found if name.startswith("python3:") or sp.is_program(name))


class StartedPrograms(unittest.TestCase):
    def test_cpp(self):
        for text, expected in CPP:
            with self.subTest(text=text):
                self.assertEqual(programs(sp.scan_cpp("x.cpp", text)), sorted(expected))

    def test_shell(self):
        for text, expected in SHELL:
            with self.subTest(text=text):
                self.assertEqual(programs(sp.scan_shell("x.sh", text)), sorted(expected))

    def test_python(self):
        text = 'import os\nfrom PIL import Image\nsubprocess.run(["convert", path, "-depth", "8"])\nx = "sort order"\n'
        self.assertEqual(programs(sp.scan_python("x.py", text)), ["convert", "python3:PIL"])

    def test_a_tree_with_an_unlisted_program_fails(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "tests", "x"))
            with open(os.path.join(root, "tests", "x", "x_test.cpp"), "w") as f:
                f.write('TEST(X, Y) { run("xset q"); sh("sort " + quote(f)); }\n')
            for name in ("test.sh", "run.sh", "CMakeLists.txt"):
                open(os.path.join(root, name), "w").close()
            listed = os.path.join(root, "tests", "tools.txt")
            saved = sp.ROOT
            sp.ROOT = root
            try:
                with open(listed, "w") as f:
                    f.write("# comment\nsort\n")
                err = io.StringIO()
                with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
                    self.assertEqual(sp.main(), 1)
                self.assertIn("xset is started by tests/x/x_test.cpp:1", err.getvalue())
                self.assertNotIn("sort is started", err.getvalue())
                with open(listed, "w") as f:
                    f.write("sort  # a comment after the name\n  xset\n\n")
                with contextlib.redirect_stdout(io.StringIO()):
                    self.assertEqual(sp.main(), 0)
            finally:
                sp.ROOT = saved


if __name__ == "__main__":
    unittest.main()
