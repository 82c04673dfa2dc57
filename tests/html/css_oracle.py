#!/usr/bin/python3
"""Writes seeded random style sheets with the rules that tinycss2 reads from
them: at-rules flattened, each prelude split at top-level commas, and per
declaration the lower-cased name, the serialised value and the important flag.
The sheets stay inside the subset where the engine's parser and CSS syntax
agree (no custom properties, no nested blocks, no comments inside values,
balanced brackets, double-quoted strings).

usage: css_oracle.py SEED COUNT OUT
Records: "<byte length>\\n<sheet>" then "<byte length>\\n<expected>", where
expected holds "R\\n" per rule, then "S\\t<selector>\\n" per selector and
"D\\t<name>\\t<value>\\t<0|1>\\n" per declaration."""
import random
import sys

import tinycss2

TAGS = ["div", "span", "p", "button", "ul", "li", "x-panel", "h1"]
CLASSES = ["a", "b", "big-one", "c_2", "é"]
ATTRS = ['[title]', '[data-x="1"]', '[data-x="a,b"]', '[name^="q(w"]', '[lang|=en]', '[t~="x;y"]']
NAMES = ["color", "width", "margin-left", "font-family", "background", "border", "content", "text-align",
         "line-height", "grid-template-areas", "transform", "z-index"]
VALUES = ["red", "1px", "1.50em", "-2px", "50%", "#FfF", "rgb(1, 2, 3)", "calc(1px + (2% * 3))", "url(x.png)",
          'url("a;b.png")', '"a;b}c{"', '"say \\"hi\\""', "a, b", "1px  solid\tred", "attr(data-x)", "0 0 0 0",
          "[col] 10px [x]", "bold italic", "translate(1px, 2px) rotate(3deg)", "\"日本\"", "inherit", "U+0-7F",
          "a\n  b", "-moz-thing", "10e3", ".5", "+3"]
IMPORTANT = ["!important", " !important", "!IMPORTANT", "  !Important"]
SPACES = ["", " ", "  ", "\n", "\t", " \n  "]


def compound(rng):
    parts = []
    if rng.random() < 0.6:
        parts.append(rng.choice(TAGS))
    elif rng.random() < 0.2:
        parts.append("*")
    for _ in range(rng.randint(0, 2)):
        parts.append("." + rng.choice(CLASSES))
    if rng.random() < 0.15:
        parts.append("#i" + str(rng.randint(1, 99)))
    if rng.random() < 0.25:
        parts.append(rng.choice(ATTRS))
    return "".join(parts) or rng.choice(TAGS)


def selector(rng):
    text = compound(rng)
    for _ in range(rng.randint(0, 2)):
        text += rng.choice([" ", "  ", " > ", ">", " + ", " ~ ", "\n"]) + compound(rng)
    return text


def declaration(rng):
    name = rng.choice(NAMES)
    if rng.random() < 0.2:
        name = name.upper() if rng.random() < 0.5 else name.capitalize()
    value = " ".join(rng.choice(VALUES) for _ in range(rng.randint(1, 2)))
    if rng.random() < 0.2:
        value += rng.choice(IMPORTANT)
    return name + rng.choice(["", " ", "\t"]) + ":" + rng.choice(SPACES) + value + rng.choice(SPACES)


def body(rng):
    parts = []
    for _ in range(rng.randint(0, 4)):
        parts.append(declaration(rng))
        if rng.random() < 0.1:
            parts.append(" /* note; } */ ")
    text = ";".join(parts)
    if parts and rng.random() < 0.5:
        text += ";"
    if rng.random() < 0.1:
        text = ";;" + text
    return rng.choice(SPACES) + text + rng.choice(SPACES)


def rule(rng):
    sels = [selector(rng) for _ in range(rng.randint(1, 3))]
    return rng.choice([",", ", ", " ,\n"]).join(sels) + rng.choice(SPACES) + "{" + body(rng) + "}"


def block(rng, depth):
    r = rng.random()
    if depth < 3 and r < 0.12:
        inner = "\n".join(block(rng, depth + 1) for _ in range(rng.randint(0, 3)))
        prelude = rng.choice(["@media screen", "@media (min-width: 100px) and (max-width: 200px)",
                              "@supports (display: grid)", "@layer base", "@MEDIA print"])
        return prelude + rng.choice(SPACES) + "{" + inner + "}"
    if r < 0.16:
        return rng.choice(['@import url("x.css");', '@charset "utf-8";', "@namespace svg url(x);"])
    if r < 0.19:
        return "@font-face { font-family: f; src: url(f.ttf) }"
    if r < 0.23:
        return "/* a comment { with braces } */"
    return rule(rng)


def sheet(rng):
    return rng.choice(SPACES).join(block(rng, 0) for _ in range(rng.randint(1, 6)))


def split_prelude(tokens):
    pieces, current = [], []
    for token in tokens:
        if token.type == "literal" and token.value == ",":
            pieces.append(current)
            current = []
        else:
            current.append(token)
    pieces.append(current)
    return [p for p in (tinycss2.serialize(p).strip() for p in pieces) if p]


def rules(nodes, out):
    for node in nodes:
        if node.type == "qualified-rule":
            selectors = split_prelude(node.prelude)
            if not selectors:
                continue
            out.append("R\n")
            out.extend("S\t%s\n" % s for s in selectors)
            for d in tinycss2.parse_declaration_list(node.content, skip_whitespace=True, skip_comments=True):
                if d.type == "declaration":
                    value = tinycss2.serialize(d.value).strip()
                    out.append("D\t%s\t%s\t%d\n" % (d.lower_name, value, d.important))
        elif node.type == "at-rule" and node.content is not None:
            rules(tinycss2.parse_rule_list(node.content, skip_whitespace=True, skip_comments=True), out)


def main():
    seed, count, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(seed)
    with open(path, "wb") as f:
        for _ in range(count):
            text = sheet(rng)
            out = []
            rules(tinycss2.parse_stylesheet(text, skip_whitespace=True, skip_comments=True), out)
            for field in (text, "".join(out)):
                data = field.encode("utf-8")
                f.write(b"%d\n" % len(data) + data)


if __name__ == "__main__":
    main()
