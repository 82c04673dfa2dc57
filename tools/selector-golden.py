#!/usr/bin/python3
"""Writes tests/fixtures/html/selector-golden.txt: for seeded documents and
selectors from the subset where the engine's selector queries and a real
browser agree, the elements that headless Chromium (Debian's `chromium`)
returns from querySelectorAll on a container holding the document. Run it by
hand after changing the generator; CI only reads the committed table.

Lines: "D<TAB>document" starts a document; "S<TAB>ordered<TAB>selector<TAB>
indices" follows with the pre-order indices of the matching elements (the
container itself not counted), in the browser's document order. ordered is 1
for tag-only and class-only selectors, whose order the engine must match."""
import json
import os
import random
import sys

import chromiumpage

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "html", "selector-golden.txt")
TAGS = ["div", "span", "p", "ul", "li", "b", "em"]
CLASSES = ["a", "b", "c"]
VALUES = ["x", "x-y", "one two", "xy", "yx"]


def element(rng, counter, depth, parent, in_p=False):
    # Inside a p nothing that would close it; li only in ul: both parsers then build the same tree.
    counter[0] += 1
    eid = "e%d" % counter[0]
    tag = rng.choice(["li"] if parent == "ul" else [t for t in TAGS if t != "li" and not (in_p and t in ("div", "p", "ul"))])
    attrs = ' id="%s"' % eid
    if rng.random() < 0.6:
        attrs += ' class="%s"' % " ".join(rng.sample(CLASSES, rng.randint(1, 2)))
    if rng.random() < 0.4:
        attrs += ' data-v="%s"' % rng.choice(VALUES)
    if rng.random() < 0.3:
        attrs += ' title="%s"' % rng.choice(VALUES)
    body = ""
    if depth < 4:
        for _ in range(rng.randint(0, 3)):
            if rng.random() < 0.2:
                body += "t"
            else:
                body += element(rng, counter, depth + 1, tag, in_p or tag == "p")
    return "<%s%s>%s</%s>" % (tag, attrs, body, tag)


def document(rng):
    counter = [0]
    return "".join(element(rng, counter, 0, "") for _ in range(rng.randint(2, 4))), counter[0]


def compound(rng, count, structural=True):
    parts = []
    r = rng.random()
    if r < 0.4:
        parts.append(rng.choice(TAGS))
    elif r < 0.5:
        parts.append("*")
    if rng.random() < 0.4:
        parts.append("." + rng.choice(CLASSES))
    if rng.random() < 0.1:
        parts.append("#e%d" % rng.randint(1, count))
    if rng.random() < 0.25:
        name = rng.choice(["data-v", "title"])
        op = rng.choice(["", "=", "~=", "^=", "$=", "*=", "|="])
        parts.append("[%s]" % name if not op else '[%s%s"%s"]' % (name, op, rng.choice(["x", "y", "two", "x-y", "one"])))
    if structural and rng.random() < 0.35:
        parts.append(":" + rng.choice([
            "first-child", "last-child", "only-child", "first-of-type", "last-of-type", "only-of-type", "empty",
            "nth-child(odd)", "nth-child(even)", "nth-child(2n+1)", "nth-child(-n+3)", "nth-child(+5)",
            "nth-child(0n+2)", "nth-last-child(2)", "nth-of-type(2n+1)", "nth-last-of-type(1)", "hover", "focus",
            "not(.a)", "not(span)", "is(.b, em)", "where(li, .c)", "has(span)", "has(.a)", "has(em.b)"]))
    return "".join(parts) or rng.choice(TAGS)


def selector(rng, count):
    r = rng.random()
    if r < 0.15:
        return rng.choice(TAGS), 1
    if r < 0.25:
        return "." + rng.choice(CLASSES), 1
    pieces = [compound(rng, count)]
    for _ in range(rng.randint(0, 2)):
        pieces.insert(0, rng.choice([" ", " > ", " + ", " ~ "]))
        # Pseudo-classes only on the rightmost compound: the browser's
        # container, unlike the engine's parentless root, counts as a first child.
        pieces.insert(0, compound(rng, count, structural=False))
    text = "".join(pieces)
    if rng.random() < 0.1:
        text = ":scope > " + text
    elif rng.random() < 0.1:
        text += ", " + compound(rng, count)
    return text, 0


PAGE = """<!DOCTYPE html><html><body><pre id="out"></pre><script>
const cases = %s;
const rows = [];
for (const [doc, selectors] of cases) {
  const root = document.createElement('x-root');
  root.innerHTML = doc;
  const order = new Map();
  root.querySelectorAll('*').forEach((e, i) => order.set(e, i));
  rows.push(selectors.map(s => Array.from(root.querySelectorAll(s), e => order.get(e))));
}
document.getElementById('out').textContent = JSON.stringify(rows);
</script></body></html>"""


def main():
    rng = random.Random(53)
    cases = []
    for _ in range(60):
        doc, count = document(rng)
        cases.append((doc, [selector(rng, count) for _ in range(25)]))
    results = chromiumpage.run_page(PAGE % json.dumps([[doc, [s for s, _ in sels]] for doc, sels in cases]))
    version = chromiumpage.version()
    rows = 0
    with open(OUT, "w") as f:
        f.write("# selector results from %s; made by tools/selector-golden.py\n" % version)
        for (doc, sels), found in zip(cases, results):
            f.write("D\t%s\n" % doc)
            for (text, ordered), indices in zip(sels, found):
                f.write("S\t%d\t%s\t%s\n" % (ordered, text, " ".join(map(str, indices))))
                rows += 1
    print("wrote %d selectors to %s" % (rows, OUT))


if __name__ == "__main__":
    sys.exit(main())
