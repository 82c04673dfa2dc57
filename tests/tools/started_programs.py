#!/usr/bin/env python3
"""Fails when a test, test.sh, run.sh or a script in tools/ starts a program
(or imports a Python module) that tests/tools.txt does not list.
Usage: started_programs.py [root] [--list: print the unlisted ones and where].

A grep, not a parser: it reads the command words of every string literal of
the test sources (C++ and Python), of every shell script line, and the
find_program/add_test names of the CMake files. A word counts as a program when
a Debian package directory (/usr/bin, /usr/sbin, /bin, /sbin) holds it, so
prose in a literal ("sort order") is not mistaken for a command unless it
starts a literal the way a command line does."""
import os
import re
import sys

_ARGS = [a for a in sys.argv[1:] if not a.startswith("-")] if __name__ == "__main__" else []
ROOT = os.path.abspath(_ARGS[0] if _ARGS else os.path.join(os.path.dirname(__file__), "..", ".."))
BIN_DIRS = ("/usr/bin", "/usr/sbin", "/bin", "/sbin")
# Shell words that are not programs of their own.
SHELL_WORDS = set("""
    . : [ [[ ]] { } ! alias break case cd command continue declare do done echo elif else esac eval exec exit export
    false fi for function getopts hash if in local mapfile printf pwd read readonly return set shift source then
    kill time trap true type ulimit umask unset until wait while
""".split())
# Words that run the program after them.
WRAPPERS = {"exec", "timeout", "xvfb-run", "env", "nice", "command", "sudo", "xargs"}
SHELL_SEPARATORS = re.compile(r"\|\||&&|[|;&\n`(){}!]|\$\(|\bthen\b|\bdo\b|\belse\b|\btime\b")
# In a literal of C++ or Python code, only the operators a command line uses.
LITERAL_SEPARATORS = re.compile(r"(\|\||&&|[|;\n]|\$\(|\bthen\b|\bdo\b)")
ARGUMENTS = re.compile(r"\s*(?:$|[-'\"<>$/.]|2>)")
CODE = re.compile(r"\s*[=(.:\[{,]")  # "w = Widget.create()": Lua or other code, not a command line


def tool_list():
    listed = set()
    with open(os.path.join(ROOT, "tests", "tools.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                listed.add(line)
                if line.startswith("python3:"):
                    listed.add(line.split(".")[0])  # python3:google.protobuf stands for its package too
    return listed


def is_program(word):
    return any(os.path.isfile(os.path.join(d, word)) and os.access(os.path.join(d, word), os.X_OK) for d in BIN_DIRS)


def program_name(word):
    word = word.strip("'\"")
    name = os.path.basename(word) if word.startswith("/") else word
    if "/" in name or name in SHELL_WORDS or not re.fullmatch(r"[A-Za-z0-9][A-Za-z0-9_.+-]*", name):
        return None
    return name


def command_names(words):
    """The programs of a simple command: the wrappers (timeout, xvfb-run, ...)
    and the program they run. NAME=value and a leading $variable are skipped."""
    names = []
    while words and words[0] in ("(", "{", "!"):
        words.pop(0)
    while words and re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*=\S*", words[0]):
        words.pop(0)
    while len(words) > 1 and (words[0].strip("'\"") in WRAPPERS or words[0].startswith("$")):
        if not words[0].startswith("$"):
            names.append(words[0].strip("'\""))
        words.pop(0)
        while words and (words[0].startswith("-") or re.fullmatch(r"[0-9.]+[smh]?", words[0])):
            words.pop(0)  # the wrapper's own options and duration
    if words and not words[0].strip("'\"").startswith(("$", "%")):
        names.append(words[0])
    return [n for n in map(program_name, names) if n]


def shell_words(text):
    """The words in command position of a shell script text."""
    for segment in SHELL_SEPARATORS.split(text):
        yield from command_names(segment.split())


def literal_words(text, alone, continued):
    """The programs a string literal of the code starts. Prose is common in
    literals, so a word counts only where a command line would have it: after
    a shell operator, before options, quotes or paths, before a trailing space
    when `continued` (the command line goes on in code), as a path in a
    program folder, or alone where `alone` (the literal opens an argv list or
    is the first argument of a run call). A literal that starts with a space
    goes on with a command line and does not start one."""
    parts = LITERAL_SEPARATORS.split(text)
    script = text.startswith("#!")
    for i in range(0, len(parts), 2):
        segment = parts[i]
        words = segment.split()
        names = command_names(list(words))
        if not names:
            continue
        after_operator = i > 0 and parts[i - 1] != "\n"
        if i > 0 and not after_operator and not script:
            continue  # the next line of a text that is no script
        head = segment.lstrip()
        rest = head[head.find(words[0]) + len(words[0]):] if words else ""
        if i == 0 and not script and segment[:1].isspace():
            continue
        path = words[0].strip("'\"")
        if path.startswith("/") and os.path.dirname(path) not in BIN_DIRS:
            continue
        if (script or after_operator or path.startswith("/")
                or (rest.strip() and ARGUMENTS.match(rest)) or (continued and rest and not rest.strip())
                or (alone and i == 0 and not CODE.match(rest))):
            yield from names


def modules(text):
    for m in re.finditer(r"(?:^|[\n;]|\\n)\s*(?:from\s+([A-Za-z_]\w*)[\w.]*\s+import|import\s+([A-Za-z_][\w., ]*))", text):
        names = [m.group(1)] if m.group(1) else [n.strip().split(".")[0].split(" ")[0] for n in m.group(2).split(",")]
        for name in names:
            if name and name not in sys.stdlib_module_names and name != "__future__":
                yield name


LITERAL = re.compile(r'R"([^(\s]*)\((.*?)\)\1"|"((?:[^"\\\n]|\\.)*)"', re.S)
PY_LITERAL = re.compile(r"'''(.*?)'''|\"\"\"(.*?)\"\"\"|'((?:[^'\\\n]|\\.)*)'|\"((?:[^\"\\\n]|\\.)*)\"", re.S)


def unescape(s):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), s)


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


STARTERS = re.compile(r"\b(?:run|sh|shell|runProgram|runWhilePumping|popen|system|spawn|Popen|check_output|check_call|"
                      r"Process\s*\w*)\s*\(\s*(?:fmt::format\s*\(\s*)?[{\[]?\s*$")


def alone(text, m):
    """The literal is the first argument of a call that starts a program, or
    opens a list whose next item is an option."""
    return bool(STARTERS.search(text[max(0, m.start() - 60):m.start()])) or (
        text[max(0, m.start() - 2):m.start()].rstrip()[-1:] in ("{", "[")
        and re.match(r"\s*,\s*[\"']-", text[m.end():]) is not None)


def continued(text, m):
    return re.match(r"\s*\+", text[m.end():]) is not None


# A line that says so holds data that only looks like a command line (CSS
# selectors, the gesture scripts of the input tests).
MARKER = "not a command line"


def marked(text, m):
    start = text.rfind("\n", 0, m.start()) + 1
    end = text.find("\n", m.end())
    return MARKER in text[start:end if end >= 0 else len(text)]


def scan_cpp(path, text):
    for m in LITERAL.finditer(text):
        if m.group(3) is None or marked(text, m):
            continue  # raw literals hold Lua and data files, not command lines
        body = unescape(m.group(3))
        for name in literal_words(body, alone(text, m), continued(text, m)):
            if is_program(name):
                yield line_of(text, m.start()), name
        for name in modules(body):
            yield line_of(text, m.start()), "python3:" + name


def ours(name):
    """A module or package of tools/ (the game peer), which tests put on the PYTHONPATH."""
    return os.path.exists(os.path.join(ROOT, "tools", name, "__init__.py"))


def scan_python(path, text):
    for name in modules(text):
        if not os.path.exists(os.path.join(os.path.dirname(path), name + ".py")) and not ours(name):
            yield 0, "python3:" + name
    for m in PY_LITERAL.finditer(text):
        if m.group(1) is not None or m.group(2) is not None or marked(text, m):
            continue  # docstrings and embedded data
        body = m.group(3) if m.group(3) is not None else m.group(4)
        for name in literal_words(unescape(body), alone(text, m), continued(text, m)):
            if is_program(name):
                yield line_of(text, m.start()), name


def scan_shell(path, text):
    # Single-quoted texts are data (printf formats, patterns, awk and Python
    # programs): blanked, their lines kept for the line numbers.
    text = re.sub(r"(?m)^\s*#.*$", "", text)  # comment lines first: "the tests' interpreter"
    text = re.sub(r"'[^']*'", lambda m: "''" + "\n" * m.group(0).count("\n"), text)
    for number, line in enumerate(text.splitlines(), 1):
        code = re.sub(r"(^|\s)#.*", "", line)
        for name in shell_words(code):
            if is_program(name):
                yield number, name


def scan_cmake(path, text):
    for m in re.finditer(r"find_program\(\s*\w+\s+(?:NAMES\s+)?([\w.+-]+)", text):
        yield line_of(text, m.start()), m.group(1)
    for m in re.finditer(r"add_test\([^)]*?COMMAND\s+([\w.+/${}-]+)", text):
        word = m.group(1)
        if not word.startswith("$"):
            yield line_of(text, m.start()), os.path.basename(word)


def sources():
    for top in ("tests", "tools", "cmake", "launcher"):
        for folder, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs[:] = [d for d in dirs if d != "fixtures"]
            for name in sorted(files):
                path = os.path.join(folder, name)
                if top in ("tests", "tools") and name.endswith((".cpp", ".h")):
                    yield path, scan_cpp
                elif top in ("tests", "tools") and name.endswith(".py"):
                    yield path, scan_python
                elif top in ("tests", "tools") and name.endswith(".sh"):
                    yield path, scan_shell
                elif name == "CMakeLists.txt" or name.endswith(".cmake"):
                    yield path, scan_cmake
    for name in ("test.sh", "run.sh"):
        yield os.path.join(ROOT, name), scan_shell
    yield os.path.join(ROOT, "CMakeLists.txt"), scan_cmake


def main(list_all=False):
    listed = tool_list()
    missing = {}
    for path, scan in sources():
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line, name in scan(path, text):
            if name not in listed:
                missing.setdefault(name, []).append(f"{os.path.relpath(path, ROOT)}:{line}")
    if list_all:
        for name in sorted(missing):
            print(name, " ".join(missing[name][:3]))
        return 0
    for name in sorted(missing):
        print(f"{name} is started by {', '.join(missing[name][:5])} but tests/tools.txt does not list it", file=sys.stderr)
    if missing:
        print("Add each to tests/tools.txt (and its Debian package to tools/packages.txt).", file=sys.stderr)
        return 1
    print(f"every started program is in tests/tools.txt ({len(listed)} entries)")
    return 0


if __name__ == "__main__":
    sys.exit(main("--list" in sys.argv))
