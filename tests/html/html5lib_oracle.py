#!/usr/bin/python3
"""Writes seeded random HTML documents, or character-reference texts, with the
normalised result of a reference implementation (html5lib, html.unescape).

usage: html5lib_oracle.py tree|refs SEED COUNT OUT
Records: "<byte length>\\n<input>" then "<byte length>\\n<expected>"."""
import html
import random
import sys

import html5lib

WORDS = ["alpha", "beta", "x", "Ωmega", "日本", "é", "a=b", "it's", 'say "hi"', "1 > 0", "tab\there", "line\nbreak"]
REFS = ["&amp;", "&lt;", "&gt;", "&quot;", "&apos;"]


def numeric(rng):
    cp = rng.choice([rng.randint(0x20, 0x7E), rng.randint(0xA0, 0x2FFF), rng.randint(0x1F600, 0x1F64F)])
    return f"&#{cp};" if rng.random() < 0.5 else f"&#{'x' if rng.random() < 0.5 else 'X'}{cp:x};"


def text(rng):
    parts = []
    for _ in range(rng.randint(1, 4)):
        r = rng.random()
        parts.append(rng.choice(REFS) if r < 0.2 else numeric(rng) if r < 0.35 else rng.choice(WORDS))
        parts.append(rng.choice(["", " ", "  ", "\n"]))
    return "".join(parts)


def cased(rng, name):
    return name.upper() if rng.random() < 0.25 else name


def attrs(rng):
    out, seen = [], set()
    for _ in range(rng.randint(0, 3)):
        name = rng.choice(["id", "class", "title", "data-x", "hidden", "value", "name2"])
        if name in seen:
            continue
        seen.add(name)
        name = cased(rng, name)
        style = rng.randint(0, 3)
        if style == 0:
            out.append(f" {name}")
            continue
        eq = rng.choice(["=", " = ", "="])
        if style == 1:
            value = rng.choice(["a b", "x", "", "q &amp; r", "&#x41;z", "it's"])
            out.append(f' {name}{eq}"{value}"')
        elif style == 2:
            value = rng.choice(["a  b", "y", "", 'say "q"', "&lt;tag&gt;"])
            out.append(f" {name}{eq}'{value}'")
        else:
            value = rng.choice(["v1", "a.b", "x-y", "&amp;w", "&#65;"])  # not a command line
            out.append(f" {name}{eq}{value}")
    return "".join(out)


def inline(rng, depth):
    out = []
    for _ in range(rng.randint(1, 3)):
        r = rng.random()
        if r < 0.4 or depth > 4:
            out.append(text(rng))
        elif r < 0.7:
            tag = rng.choice(["span", "b", "i", "em", "strong"])
            out.append(f"<{cased(rng, tag)}{attrs(rng)}>{inline(rng, depth + 1)}</{cased(rng, tag)}>")
        elif r < 0.85:
            tag = rng.choice(["br", "img", "input"])
            a = attrs(rng)
            # "/" right after an unquoted value would belong to the value.
            out.append(f"<{cased(rng, tag)}{a}{rng.choice(['', ' /'] if a else ['', '/', ' /'])}>")
        else:
            out.append(f"<!--{rng.choice(['c', ' note ', 'a b'])}-->")
    return "".join(out)


def block(rng, depth, first):
    r = rng.random()
    if depth > 4 or r < 0.15:
        return f"<div{attrs(rng)}>{inline(rng, depth)}</div>"
    if r < 0.35:
        body = "".join(block(rng, depth + 1, False) for _ in range(rng.randint(1, 3)))
        tag = rng.choice(["div", "section"])
        return f"<{cased(rng, tag)}{attrs(rng)}>{body}</{tag}>"
    if r < 0.5:
        # An omitted </p> is closed by the next block or the parent's end tag.
        return f"<p{attrs(rng)}>{inline(rng, depth)}" + ("</p>" if rng.random() < 0.5 else "")
    if r < 0.65:
        tag = rng.choice(["ul", "ol"])
        items = "".join(f"<li{attrs(rng)}>{inline(rng, depth)}" + ("</li>" if rng.random() < 0.5 else "")
                        for _ in range(rng.randint(1, 3)))
        return f"<{tag}>{items}</{tag}>"
    if r < 0.75:
        options = "".join(f"<option{attrs(rng)}>{text(rng)}" + ("</option>" if rng.random() < 0.5 else "")
                          for _ in range(rng.randint(1, 3)))
        return f"<div><select{attrs(rng)}>{options}</select></div>"
    if r < 0.85:
        tag = rng.choice(["h1", "h2", "h3"])
        return f"<{tag}{attrs(rng)}>{inline(rng, depth)}</{tag}>"
    return f"<hr{attrs(rng)}>" if not first else f"<div>{inline(rng, depth)}</div>"


def document(rng):
    head = "<!DOCTYPE html>" if rng.random() < 0.5 else ""
    parts = [block(rng, 0, True)]
    for _ in range(rng.randint(0, 4)):
        parts.append(rng.choice(["", " ", "\n"]) + (block(rng, 0, False) if rng.random() < 0.7 else inline(rng, 1)))
    return head + "".join(parts)


def esc(s):
    return s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)").replace("|", "\\|").replace("[", "\\[").replace("]", "\\]")


def dump(nodes):
    # Adjacent text merged, whitespace-only text dropped, attributes sorted.
    items, pending = [], None
    def flush():
        nonlocal pending
        if pending is not None and pending.strip(" \t\n\f\r"):
            items.append(f"T({esc(pending)})")
        pending = None
    for n in nodes:
        if n.nodeType == n.TEXT_NODE:
            pending = (pending or "") + n.data
            continue
        flush()
        if n.nodeType == n.COMMENT_NODE:
            items.append(f"C({esc(n.data)})")
        elif n.nodeType == n.ELEMENT_NODE:
            a = sorted((k, v) for k, v in n.attributes.items())
            head = "|".join([esc(n.tagName)] + [f"{esc(k)}={esc(v)}" for k, v in a])
            items.append(f"E({head})[{dump(n.childNodes)}]")
    flush()
    return "".join(items)


def record(out, s):
    b = s.encode("utf-8")
    out.write(b"%d\n" % len(b) + b)


def main():
    mode, seed, count, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    rng = random.Random(seed)
    with open(path, "wb") as out:
        for _ in range(count):
            if mode == "tree":
                doc = document(rng)
                tree = html5lib.parse(doc, treebuilder="dom", namespaceHTMLElements=False)
                body = tree.getElementsByTagName("body")[0]
                record(out, doc)
                record(out, dump(body.childNodes))
            else:
                s = "".join(rng.choice([text(rng), numeric(rng), rng.choice(REFS), "a;b", "& "]) for _ in range(5))
                record(out, s)
                record(out, html.unescape(s))


if __name__ == "__main__":
    main()
