#!/usr/bin/python3
"""Writes tests/fixtures/html/cascade-golden.txt: seeded documents and style
sheets where a cascade by order alone and CSS agree (selectors of one
specificity per case, the rules for ancestors before those for their
descendants, no competing "!important", inherited properties among the
engine's inherited set, a distinct value per declaration), with the value
that headless Chromium (Debian's `chromium`) computes for every element and
property, named by the declaration that gave it. Run it by hand after
changing the generator; CI only reads the committed table.

Lines: "C<TAB>element count<TAB>document" starts a case; "S<TAB>sheet" follow
in the order they apply; then "E<TAB>element<TAB>property<TAB>value<TAB>source"
per element (pre-order index, the container not counted) and property: value
is the declared value Chromium shows or "-" for none; source is "=" when the
element's own rule gave it, else the index of the nearest ancestor matched by
that rule ("-" with no value)."""
import json
import os
import random
import sys

import chromiumpage

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "html", "cascade-golden.txt")
TAGS = ["div", "span", "p", "b", "em"]
INHERITED = ["color", "font-size", "letter-spacing", "word-spacing", "text-indent", "line-height", "font-family"]
OTHERS = ["margin-top", "padding-left", "min-width", "background-color"]


def element(rng, counter, depth, in_p):
    # Inside a p nothing that would close it: both parsers then build the same tree.
    counter[0] += 1
    tag = rng.choice([t for t in TAGS if not (in_p and t in ("div", "p"))])
    attrs = ' id="e%d"' % counter[0]
    classes = rng.sample("abc", rng.randint(0, 2))
    if classes:
        attrs += ' class="%s"' % " ".join("k%d%s" % (depth, c) for c in classes)
    body = ""
    if depth < 4:
        for _ in range(rng.randint(0, 3)):
            body += "t" if rng.random() < 0.2 else element(rng, counter, depth + 1, in_p or tag == "p")
    return "<%s%s>%s</%s>" % (tag, attrs, body, tag)


def document(rng):
    counter = [0]
    return "".join(element(rng, counter, 0, False) for _ in range(rng.randint(2, 3))), counter[0]


def cls(rng, depth):
    return ".k%d%s" % (depth, rng.choice("abc"))


def selector(rng, depth, form):
    # Every selector of a case has the same specificity; its rightmost class names its depth.
    if form == 0 or depth == 0:
        return cls(rng, depth) if form == 0 else cls(rng, 0) + cls(rng, 0)
    r = rng.random()
    if r < 0.4:
        return cls(rng, depth) + cls(rng, depth)
    if r < 0.7:
        return cls(rng, rng.randrange(depth)) + " " + cls(rng, depth)
    return cls(rng, depth - 1) + " > " + cls(rng, depth)


class Values:
    """A distinct value per declaration, and the form Chromium computes it in."""

    def __init__(self):
        self.n = 16
        self.computed = {}

    def make(self, prop):
        self.n += 1
        if prop in ("color", "background-color"):
            declared = computed = "rgb(1, 2, %d)" % self.n
        elif prop == "font-family":
            declared = computed = "f%d" % self.n
        else:
            declared = computed = "%dpx" % self.n
        self.computed[(prop, computed)] = declared
        return declared


def sheet_rules(rng):
    values = Values()
    form = rng.randrange(2)
    rules = []
    if rng.random() < 0.4:
        prop = rng.choice(OTHERS)
        rules.append(("*", [(prop, values.make(prop), False)]))
    important = set()
    for depth in range(5):
        for _ in range(rng.randint(0, 3)):
            sel = ", ".join(selector(rng, depth, form) for _ in range(rng.randint(1, 2)))
            decls = []
            for prop in rng.sample(INHERITED + OTHERS, rng.randint(1, 3)):
                imp = prop not in important and rng.random() < 0.1
                if imp:
                    important.add(prop)
                decls.append((prop, values.make(prop), imp))
            rules.append((sel, decls))
    return rules, values


def text_of(rule):
    sel, decls = rule
    return "%s { %s }" % (sel, "; ".join("%s: %s%s" % (p, v, " !important" if i else "") for p, v, i in decls))


PAGE = """<!DOCTYPE html><html><body><pre id="out"></pre><script>
const cases = %s;
const rows = [];
for (const c of cases) {
  const host = document.createElement('div');
  document.body.appendChild(host);
  const shadow = host.attachShadow({mode: 'open'});
  shadow.innerHTML = c.sheets.map(s => '<style>' + s + '</style>').join('') + '<x-root>' + c.doc + '</x-root>';
  const root = shadow.querySelector('x-root');
  const elements = Array.from(root.querySelectorAll('*'));
  const row = [elements.length];
  for (const el of elements) {
    const style = getComputedStyle(el);
    for (const prop of c.props) {
      const computed = style.getPropertyValue(prop);
      const rule = c.owner[prop + '|' + computed];
      let source = null;
      if (rule !== undefined) {
        const sel = c.selectors[rule];
        if (el.matches(sel)) source = -1;
        else for (let up = el.parentElement; up && up !== root; up = up.parentElement)
          if (up.matches(sel)) { source = elements.indexOf(up); break; }
      }
      row.push([computed, source]);
    }
  }
  rows.push(row);
  host.remove();
}
document.getElementById('out').textContent = JSON.stringify(rows);
</script></body></html>"""


def main():
    rng = random.Random(54)
    cases = []
    for _ in range(80):
        doc, count = document(rng)
        rules, values = sheet_rules(rng)
        cut = rng.randint(0, len(rules))
        sheets = [" ".join(text_of(r) for r in rules[:cut]), " ".join(text_of(r) for r in rules[cut:])]
        props = sorted({p for _, decls in rules for p, _, _ in decls})
        owner, selectors = {}, []
        for index, (sel, decls) in enumerate(rules):
            selectors.append(sel)
            for p, v, _ in decls:
                owner["%s|%s" % (p, v)] = index
        cases.append({"doc": doc, "count": count, "sheets": sheets, "props": props, "owner": owner,
                      "selectors": selectors, "values": values})
    results = chromiumpage.run_page(PAGE % json.dumps([{k: c[k] for k in ("doc", "sheets", "props", "owner", "selectors")} for c in cases]))
    version = chromiumpage.version()
    rows = 0
    with open(OUT, "w") as f:
        f.write("# computed styles from %s; made by tools/css-golden.py\n" % version)
        for c, row in zip(cases, results):
            if row[0] != c["count"]:
                raise SystemExit("Chromium built another tree for %s" % c["doc"])
            f.write("C\t%d\t%s\n" % (c["count"], c["doc"]))
            for s in c["sheets"]:
                f.write("S\t%s\n" % s)
            cells = iter(row[1:])
            for index in range(c["count"]):
                for prop in c["props"]:
                    computed, source = next(cells)
                    declared = c["values"].computed.get((prop, computed))
                    if declared is None:
                        f.write("E\t%d\t%s\t-\t-\n" % (index, prop))
                    elif source is None:
                        raise SystemExit("no element gives %s: %s in %s" % (prop, computed, c["doc"]))
                    else:
                        f.write("E\t%d\t%s\t%s\t%s\n" % (index, prop, declared, "=" if source < 0 else source))
                    rows += 1
    print("wrote %d values to %s" % (rows, OUT))


if __name__ == "__main__":
    sys.exit(main())
