#!/usr/bin/env python3
"""Finds every place the sources raise a Lua event and holds it against the
event rows of the bindings manifest.

A raise site is a call of raise or tapOnly (the g_game events), of
callGlobalField (a global's field) or of callLuaField / luaCallLuaField (an
object's field). For each the scan takes the owner (the global, or the class
whose member raises it, or the class of the object it is raised on), the
event names (a literal, the literals of a conditional or of a small function
that picks the name, or the literals that the callers of a helper pass in its
place) and the arguments, whose types it reads where the code spells them: a
cast, a literal, a parameter or a local of the enclosing function. A row
names each argument after its type; a name that a site passes in another
place is reported, so new and old values cannot trade places unseen.

    eventsites.py SRC MANIFEST          every disagreement, one per line; exit 1 on any
    eventsites.py SRC MANIFEST --rows   the sites as manifest rows ("?" where a type is not spelt)
    eventsites.py SRC MANIFEST...       several manifests against one scan: each one's lines
                                        after "== MANIFEST", then "== exit N" with what it alone
                                        would exit with; exit 1 on any disagreement
"""
import os
import re
import sys

CALL = re.compile(r"\b(raise|tapOnly|callLuaField|luaCallLuaField|callGlobalField)\s*(<[^();]*?>)?\s*\(")
# Where the raising machinery itself lives: its own calls forward names.
MACHINERY = ("src/lua/", "src/base/core/luaobject.h", "src/game/events/raise.h")
INTS = {
    "bool": "bool", "int": "int", "int32_t": "int", "unsigned": "uint32", "uint8_t": "uint8", "int8_t": "int8",
    "uint16_t": "uint16", "int16_t": "int16", "uint32_t": "uint32", "int64_t": "int64", "uint64_t": "uint64",
    "float": "float", "double": "double", "size_t": "uint64", "std::size_t": "uint64", "char": "int8",
    "ThreadIndex": "int16",
}
NAMED = {"Point": "TPoint<int>", "Size": "TSize<int>", "Rect": "TRect<int>", "PointF": "TPoint<float>"}
STRINGS = {"std::string", "string", "std::string_view", "string_view", "const char*", "char*"}


def string_end(text, start):
    """The index of the quote that closes the literal opened at start."""
    j = start + 1
    while j < len(text) and text[j] != text[start]:
        j += 2 if text[j] == "\\" else 1
    return j


def strip_comments(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            j = string_end(text, i)
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            # Keep the line count: lines are reported.
            out.append("\n" * text.count("\n", i, n if j < 0 else j))
            i = n if j < 0 else j + 2
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i)
            out.append(text[i:end + len(m.group(1)) + 2])
            i = end + len(m.group(1)) + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def balanced(text, start):
    """The text between the parenthesis at start and its match, or None."""
    depth, i = 0, start
    while i < len(text):
        c = text[i]
        if c in "\"'":
            i = string_end(text, i)
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
        i += 1
    return None


def split_top(text, sep=","):
    parts, depth, angle, cur, i = [], 0, 0, [], 0
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = string_end(text, i)
            cur.append(text[i:j + 1])
            i = j + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "<" and i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_"):
            angle += 1
        elif c == ">" and angle > 0 and text[i - 1] != "-":
            angle -= 1
        if c == sep and depth == 0 and angle == 0:
            parts.append("".join(cur).strip())
            cur = []
        else:
            cur.append(c)
        i += 1
    if "".join(cur).strip():
        parts.append("".join(cur).strip())
    return parts


def literals(expr):
    return re.findall(r'"([A-Za-z_][A-Za-z_0-9]*)"', expr)


class Function:
    def __init__(self, name, cls, params, body_start):
        self.name, self.cls, self.params, self.body_start = name, cls, params, body_start


HEADER = re.compile(r"^(?:template\s*<[^>]*>\s*)?(?:[A-Za-z_][\w:<>,\s\*&]*?[\s\*&])?(?:(\w+)::)?(~?\w+)\s*\(", re.M)


def enclosing(text, pos):
    """The function definition that holds pos: its name, class and parameters."""
    best = None
    for m in HEADER.finditer(text, 0, pos + 1):
        if m.start() > pos:
            break
        line = text[m.start():text.find("\n", m.start())]
        if line.startswith(("namespace", "#", "}", "return", "if", "for", "while", "switch", "else", "case")):
            continue
        params = balanced(text, m.end() - 1)
        if params is None:
            continue
        after = m.end() + len(params) + 1
        rest = text[after:after + 200]
        # A definition: a body follows (after const, override, an initialiser list ...).
        if not re.match(r"\s*(const\s*)?(noexcept\s*)?(override\s*)?(->\s*[\w:<>]+\s*)?(:[^;{]*)?\{", rest):
            continue
        best = Function(m.group(2), m.group(1), split_top(params), after)
    return best


def param_type(decl):
    decl = re.sub(r"=.*$", "", decl).strip()
    m = re.match(r"(.*?)[\s&\*]*\b(\w+)$", decl)
    if not m:
        return None, None
    return m.group(1).strip(), m.group(2)


def normalise(t, aliases):
    """A spelt C++ type as the manifest names it; None when it cannot tell."""
    if t is None:
        return None
    t = re.sub(r"\bconst\b", "", t).replace("&", "").strip()
    t = re.sub(r"\s+", " ", t)
    t = re.sub(r"\s*([<>,*])\s*", r"\1", t).replace(",", ", ")
    if t in ("auto", "T", "U", "V") or not t:
        return None
    if t in aliases:
        return normalise(aliases[t], aliases)
    if t.replace(", ", ",") in ("constchar*", "char*") or t in ("const char*", "char*"):
        return "string"
    if t in STRINGS:
        return "string"
    if t in INTS:
        return INTS[t]
    if t in NAMED:
        return NAMED[t]
    m = re.match(r"^(?:std::)?(vector|map|unordered_map|tuple|shared_ptr)<(.*)>$", t)
    if m:
        inner = [normalise(p, aliases) for p in split_top(m.group(2))]
        if any(p is None for p in inner):
            return None
        kind = m.group(1)
        if kind == "vector":
            return "list of " + inner[0]
        if kind == "map":
            return "map of %s to %s" % (inner[0], inner[1])
        if kind == "unordered_map":
            return "hash map of %s to %s" % (inner[0], inner[1])
        if kind == "tuple":
            return "tuple of " + "; ".join(inner)
        return inner[0]
    m = re.match(r"^(?:\w+::)*(\w+)Ptr$", t)
    if m and m.group(1)[0].isupper():
        return m.group(1)
    t = t.replace("std::", "")
    return t


MEMBERS = {}


def collect_members(files):
    """Member name to its type, for the members whose name one type holds."""
    seen = {}
    for rel, text in files.items():
        if not rel.endswith(".h"):
            continue
        for m in re.finditer(r"^\s*((?:const\s+)?[A-Za-z_][\w:<>, ]*?[\w>])[\s&\*]+(m_\w+)\s*(?:=[^;]*|\{[^}]*\})?;",
                             text, re.M):
            seen.setdefault(m.group(2), set()).add(m.group(1).strip())
    MEMBERS.clear()
    MEMBERS.update({name: next(iter(types)) for name, types in seen.items() if len(types) == 1})


def arg_type(expr, fn, text, pos, aliases):
    expr = expr.strip()
    if expr in MEMBERS:
        return normalise(MEMBERS[expr], aliases)
    if re.fullmatch(r'"[^"]*"', expr):
        return "string"
    if expr in ("true", "false"):
        return "bool"
    if re.fullmatch(r"-?\d+", expr):
        return "int"
    if re.fullmatch(r"\d+u", expr):
        return "uint32"
    m = re.fullmatch(r"static_cast<(.+)>\((.*)\)", expr, re.S)
    if m:
        return normalise(m.group(1), aliases)
    m = re.fullmatch(r"((?:std::)?[A-Za-z_][\w:]*(?:<.*>)?)\((.*)\)", expr, re.S)
    if m and (m.group(1) in INTS or m.group(1).startswith(("std::vector", "std::string", "std::tuple"))
              or m.group(1) in aliases):
        return normalise(m.group(1), aliases)
    if expr.endswith("..."):
        return "..."  # a pack: the rest of the arguments vary
    m = re.fullmatch(r"([A-Za-z_]\w*)\((.*)\)", expr, re.S)
    if m:
        # A function of this file whose definition spells its result.
        d = re.search(r"^((?:const\s+)?[A-Za-z_][\w:<>, ]*?[\w>])[\s&\*]+" + m.group(1) + r"\s*\(", text, re.M)
        if d and not d.group(1).startswith(("return", "static", "inline", "void")):
            return normalise(d.group(1), aliases)
        if d and d.group(1).startswith(("static ", "inline ")):
            return normalise(d.group(1).split(" ", 1)[1], aliases)
        return None
    if re.fullmatch(r"[A-Za-z_]\w*", expr) and fn:
        for p in fn.params:
            t, name = param_type(p)
            if name == expr:
                return normalise(t, aliases)
        body = text[fn.body_start:pos]
        decls = list(re.finditer(r"(?:^|[;{(]\s*)\s*((?:const\s+)?[A-Za-z_][\w:<>, ]*?)[\s&\*]+" + re.escape(expr)
                                 + r"\s*(?:=|;|\{|\()", body, re.M))
        if decls:
            t = decls[-1].group(1).strip()
            if t in ("return", "else") or t.endswith(("return", "auto")):
                return None
            return normalise(t, aliases)
    return None


def receiver_class(text, start, fn, aliases):
    m = re.search(r"(\w+)(\(\))?\s*(\.|->)\s*$", text[max(0, start - 80):start])
    if not m or m.group(1) in ("this", "g_lua"):
        return None
    if m.group(1) == "self":
        return fn.cls if fn else "?"
    if m.group(2):
        return "?"
    return arg_type(m.group(1), fn, text, start, aliases) or "?"


def sources(root):
    for base in ("src",):
        for folder, _, files in os.walk(os.path.join(root, base)):
            for f in files:
                if f.endswith((".cpp", ".h")):
                    path = os.path.join(folder, f)
                    yield os.path.relpath(path, root), path


def aliases_of(text):
    return {m.group(1): m.group(2).strip() for m in re.finditer(r"\busing\s+(\w+)\s*=\s*([^;]+);", text)}


def scan(root):
    files = {rel: strip_comments(open(path, encoding="utf-8").read()) for rel, path in sources(root)}
    shared_aliases = {}
    for text in files.values():
        shared_aliases.update(aliases_of(text))
    collect_members(files)
    sites = []
    for rel, text in sorted(files.items()):
        if rel.startswith(MACHINERY):
            continue
        for m in CALL.finditer(text):
            args = balanced(text, m.end() - 1)
            if args is None:
                continue
            parts = split_top(args)
            kind = m.group(1)
            fn = enclosing(text, m.start())
            line = text.count("\n", 0, m.start()) + 1
            where = "%s:%d" % (rel, line)
            result = (m.group(2) or "<>")[1:-1].strip() or "-"
            if kind == "luaCallLuaField":
                result = "?"  # the caller reads the results itself
            result = normalise(result, {}) if result not in ("-", "?") else result
            if kind in ("raise", "tapOnly"):
                before = text[max(0, m.start() - 40):m.start()]
                if not parts or (re.search(r"(::|\.|->)\s*$", before) and not re.search(r"\bgameevents::\s*$", before)):
                    continue  # UIWidget::raise(), ::raise(signal) are no events; gameevents::raise is
                owner, name_expr, rest = "g_game", parts[0], parts[1:]
                if not literals(name_expr) and not re.fullmatch(r"\w+", name_expr):
                    continue
            elif kind == "callGlobalField":
                if len(parts) < 2 or not literals(parts[0]):
                    continue  # a class table's create: the style names the class
                owner, name_expr, rest = literals(parts[0])[0], parts[1], parts[2:]
            else:
                owner = receiver_class(text, m.start(), fn, shared_aliases) or (fn.cls if fn else None) or "?"
                name_expr, rest = parts[0], parts[1:]
            names = literals(name_expr)
            if not names and re.fullmatch(r"\w+\(.*\)", name_expr):
                # A small function that picks the name.
                callee = name_expr.split("(")[0]
                d = re.search(r"\b" + callee + r"\s*\([^)]*\)\s*\{([^}]*)\}", text)
                names = literals(d.group(1)) if d else []
            if not names and fn and re.fullmatch(r"\w+", name_expr):
                # A helper's parameter: the names its callers pass.
                index = next((i for i, p in enumerate(fn.params) if param_type(p)[1] == name_expr), None)
                if index is not None:
                    for other in files.values():
                        for c in re.finditer(r"\b" + fn.name + r"\s*\(", other):
                            call = balanced(other, c.end() - 1)
                            if call is None:
                                continue
                            cp = split_top(call)
                            if len(cp) == len(fn.params) and len(cp) > index:
                                names += literals(cp[index])
            if not names:
                sites.append((where, owner, "?", [], result, []))
                continue
            types = [arg_type(a, fn, text, m.start(), {**shared_aliases, **aliases_of(text)}) for a in rest]
            passed = [simple_name(a) for a in rest]
            for name in sorted(set(names)):
                sites.append((where, owner, name, types, result, passed))
    return sites


def read_rows(manifest):
    rows = []
    for number, line in enumerate(open(manifest, encoding="utf-8"), 1):
        if line.startswith("#") or not line.strip():
            continue
        cols = line.rstrip("\n").split("\t")
        if len(cols) >= 5 and cols[1] == "event":
            args = [] if cols[3] == "-" else [split_named(a.strip()) for a in cols[3].split(",")]
            # "or nil" tells the script what it may get; the site passes the type.
            args = [(t.removesuffix(" or nil"), n) for t, n in args]
            rows.append((number, cols[0], cols[2], [a[0] for a in args], cols[4], [a[1] for a in args]))
    return rows


# Words that end a type, never a name: "list of string" names nothing.
TYPE_WORDS = set(INTS.values()) | {"string", "of", "to"}


def split_named(argument):
    """An event row's argument, "<type> <name>", as (type, name); name None when missing."""
    head, _, name = argument.rpartition(" ")
    if head and re.fullmatch(r"[a-z_][A-Za-z0-9_]*", name) and name not in TYPE_WORDS and not head.endswith(";"):
        return head, name
    return argument, None


def simple_name(expr):
    """The variable an argument passes, when it is one: casts, m_ and getters dropped; else None."""
    e = expr.strip()
    m = re.fullmatch(r"(?:static_cast<.+>|int|int\w*_t|uint\w*_t|double|float|bool|std::move)\((.*)\)", e, re.S)
    if m:
        return simple_name(m.group(1))
    m = re.fullmatch(r"(?:\w+(?:\.|->))*get([A-Z]\w*)\(\)", e)
    if m:
        return m.group(1)[0].lower() + m.group(1)[1:]
    m = re.fullmatch(r"(?:\w+(?:\.|->))*(?:m_)?([A-Za-z_]\w*)", e)
    if m and m.group(1) not in ("true", "false", "nullptr"):
        return m.group(1)
    return None


def site_problems(where, owner, name, types, result, passed, row):
    """What keeps the site from matching the row; empty when it matches."""
    listed = row[3]
    # A name the site passes in another place: the row has the order wrong.
    for i, named in enumerate(row[5]):
        if named is None or (i < len(passed) and passed[i] == named):
            continue
        if named in passed:
            return ["%s: argument %d of %s.%s is named %s, which is raised as argument %d (line %d)"
                    % (where, i + 1, owner, name, named, passed.index(named) + 1, row[0])]
    if types and types[-1] == "..." and listed and listed[-1] == "...":
        types, listed = types[:-1], listed[:-1]  # a pack: its fixed arguments are checked
    if len(listed) != len(types):
        return ["%s: %s.%s is raised with %d arguments, listed with %d (line %d)"
                % (where, owner, name, len(types), len(listed), row[0])]
    problems = []
    for i, (spelt, want) in enumerate(zip(types, listed)):
        if spelt is not None and spelt != want:
            problems.append("%s: argument %d of %s.%s is %s, listed as %s (line %d)"
                            % (where, i + 1, owner, name, spelt, want, row[0]))
    have = row[4].split(":")[0].strip()
    if result != "?" and result != have:
        problems.append("%s: %s.%s reads a result of %s, listed as %s (line %d)"
                        % (where, owner, name, result, have, row[0]))
    return problems


def check(sites, rows):
    """An event raised in several forms has a row per form."""
    problems = []
    by_key = {}
    for row in rows:
        same = by_key.setdefault((row[1], row[2]), [])
        if any(r[3] == row[3] and r[4] == row[4] for r in same):
            problems.append("line %d: %s.%s listed twice" % (row[0], row[1], row[2]))
        same.append(row)
    matched = set()
    for row in rows:
        for i, named in enumerate(row[5]):
            if named is None:
                problems.append("line %d: argument %d of %s.%s has no name" % (row[0], i + 1, row[1], row[2]))
    for where, owner, name, types, result, passed in sites:
        if name == "?":
            problems.append("%s: a raise whose event name the scan cannot tell" % where)
            continue
        candidates = by_key.get((owner, name))
        if not candidates and owner == "?":
            # The object is not spelt: any owner's event of that name.
            candidates = next((r for k, r in by_key.items() if k[1] == name), None)
            owner = candidates[0][1] if candidates else owner
        if not candidates:
            problems.append("%s: %s.%s is raised but not listed" % (where, owner, name))
            continue
        found = [row for row in candidates if not site_problems(where, owner, name, types, result, passed, row)]
        if found:
            matched.update(row[0] for row in found)
        else:
            problems += site_problems(where, owner, name, types, result, passed, candidates[0])
    for row in rows:
        if row[0] not in matched:
            problems.append("line %d: %s.%s is listed but never raised so" % (row[0], row[1], row[2]))
    return problems


def main():
    root, manifest = sys.argv[1], sys.argv[2]
    sites = scan(root)
    if "--rows" in sys.argv:
        seen = set()
        for where, owner, name, types, result, passed in sites:
            if (owner, name) in seen:
                continue
            seen.add((owner, name))
            args = ", ".join("%s %s" % (t or "?", n or "?") for t, n in zip(types, passed)) or "-"
            print("\t".join([owner, "event", name, args, result, "-", "-", "ok"]) + "\t# " + where)
        return 0
    manifests = [a for a in sys.argv[2:] if not a.startswith("--")]
    if len(manifests) == 1:
        return report(sites, manifest)
    status = 0
    for m in manifests:
        print("== " + m)
        code = report(sites, m)
        print("== exit %d" % code)
        status = max(status, code)
    return status


def report(sites, manifest):
    problems = check(sites, read_rows(manifest))
    for p in problems:
        print(p)
    print("%d raise sites, %d problems" % (len(sites), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
