#!/usr/bin/python3
"""Writes tests/fixtures/ui/flex-golden.json: the boxes of a table of flex
cases as laid out by headless Chromium (Debian's `chromium`). Run it by hand
after changing the cases; CI only reads the committed file.

Every box is a div with `box-sizing: border-box`, no margin, padding or
border unless the case says so, and `min-width: 0; min-height: 0` (the
engine has no automatic minimum). Each case records its tree of styles and,
for every box in pre-order (the container first), getBoundingClientRect
relative to the container's top-left. Cases marked "differs" are ones where
the engine keeps its own rule; the test checks that they still differ."""
import html
import json
import os
import sys

import chromiumpage

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "ui", "flex-golden.json")


def box(style="", *children):
    return {"style": style, "children": list(children)}


def fixed(w, h, extra=""):
    return box("width: %dpx; height: %dpx; %s" % (w, h, extra))


def three(extra=("", "", "")):
    return [fixed(50, 20, extra[0]), fixed(60, 30, extra[1]), fixed(70, 40, extra[2])]


CASES = []


def case(name, style, children, differs=False):
    CASES.append({"name": name, "tree": box("display: flex; " + style, *children), "differs": differs})


# container size and padding, every direction
for d in ("row", "row-reverse", "column", "column-reverse"):
    case("direction-" + d, "flex-direction: %s; width: 300px; height: 200px; align-items: flex-start" % d, three())
    case("direction-padded-" + d, "flex-direction: %s; width: 300px; height: 200px; padding: 10px 20px 5px 15px" % d,
         three())

# wrap (items of equal height in each line, so that a reversed line's cross start matches the browser's)
for wrap in ("nowrap", "wrap", "wrap-reverse"):
    items = [fixed(80, 30) for _ in range(5)]
    case("wrap-" + wrap, "flex-wrap: %s; width: 200px" % wrap, items)
    case("wrap-gap-" + wrap, "flex-wrap: %s; width: 200px; row-gap: 10px; column-gap: 20px" % wrap, [fixed(60, 30) for _ in range(5)])
case("wrap-column", "flex-direction: column; flex-wrap: wrap; height: 100px; width: 300px; align-content: flex-start",
     [fixed(40, 40) for _ in range(5)])

# justify-content, with and without a gap
for j in ("flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly"):
    case("justify-" + j, "justify-content: %s; width: 300px; height: 50px" % j, three())
    case("justify-gap-" + j, "justify-content: %s; column-gap: 10px; width: 300px; height: 50px" % j, three())
    case("justify-column-" + j, "flex-direction: column; justify-content: %s; width: 100px; height: 300px" % j, three())
    case("justify-one-" + j, "justify-content: %s; width: 300px; height: 50px" % j, [fixed(40, 20)])

# align-content on several lines, with a row gap
for a in ("stretch", "flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly"):
    case("align-content-" + a, "flex-wrap: wrap; align-content: %s; width: 200px; height: 200px" % a,
         [fixed(80, 30) for _ in range(5)])
    case("align-content-gap-" + a, "flex-wrap: wrap; align-content: %s; row-gap: 10px; width: 200px; height: 200px" % a,
         [box("width: 80px; height: 30px"), box("width: 80px"), box("width: 80px; height: 20px"), fixed(80, 30)])

# align-items and align-self
for a in ("stretch", "flex-start", "flex-end", "center"):
    case("align-items-" + a, "align-items: %s; width: 300px; height: 100px" % a,
         [fixed(50, 20), box("width: 60px"), box("width: 70px; height: 40px; margin: 5px 0 10px 0")])
    case("align-items-column-" + a, "flex-direction: column; align-items: %s; width: 200px; height: 200px" % a,
         [fixed(50, 20), box("height: 30px"), box("height: 40px; margin: 0 10px 0 20px")])
case("align-self", "align-items: flex-start; width: 300px; height: 100px",
     [box("width: 40px; height: 20px; align-self: flex-end"), box("width: 40px; height: 20px; align-self: center"),
      box("width: 40px; align-self: stretch"), box("width: 40px; height: 20px; align-self: auto")])

# basis, grow and shrink
case("grow-example", "width: 300px; height: 40px", [box("flex: 1 1 50px"), box("flex: 1 1 50px"), box("flex: 2 1 50px")])
case("grow-frozen", "width: 300px; height: 40px",
     [box("flex-grow: 1; flex-basis: 50px; max-width: 60px"), box("flex-grow: 1; flex-basis: 50px"),
      box("flex-grow: 2; flex-basis: 50px")])
case("grow-thirds", "width: 100px; height: 40px", [box("flex-grow: 1") for _ in range(3)])
case("basis-percent", "width: 400px; height: 40px",
     [box("flex-basis: 25%"), box("flex-basis: 50%; flex-grow: 1"), box("flex-basis: 10%")])
case("basis-auto-width", "width: 400px; height: 40px",
     [box("width: 100px; flex-grow: 1"), box("width: 50px; flex-grow: 3"), box("flex-basis: auto; width: 30px")])
case("basis-column", "flex-direction: column; width: 100px; height: 300px",
     [box("flex-basis: 20%"), box("flex-basis: 50px; flex-grow: 1"), box("flex-basis: 30px; flex-grow: 2")])
case("shrink-example", "width: 240px; height: 40px", [box("flex: 0 1 200px"), box("flex: 0 1 100px")])
case("shrink-weighted", "width: 240px; height: 40px",
     [box("flex: 0 2 200px"), box("flex: 0 1 100px"), box("flex: 0 0 50px")])
case("shrink-min", "width: 200px; height: 40px",
     [box("flex: 0 1 200px; min-width: 150px"), box("flex: 0 1 100px"), box("flex: 0 1 100px")])
case("grow-max", "width: 400px; height: 40px",
     [box("flex: 1 0 0px; max-width: 50px"), box("flex: 1 0 0px; max-width: 100px"), box("flex: 1 0 0px")])
case("min-max-cross", "width: 300px; height: 100px",
     [box("width: 50px; max-height: 60px"), box("width: 50px; height: 10px; min-height: 30px"),
      box("width: 50px; min-height: 120px")])

# margins, including automatic ones
case("margins", "width: 300px; height: 100px; align-items: flex-start",
     [fixed(50, 20, "margin: 5px 10px 15px 20px"), fixed(50, 20, "margin-left: 7px"), fixed(50, 20)])
case("margin-auto-one", "width: 300px; height: 50px", [fixed(50, 20), fixed(50, 20, "margin-left: auto"), fixed(50, 20)])
case("margin-auto-two", "width: 300px; height: 50px",
     [fixed(50, 20, "margin-right: auto"), fixed(50, 20, "margin-left: auto"), fixed(50, 20)])
case("margin-auto-reverse", "flex-direction: row-reverse; width: 300px; height: 50px",
     [fixed(50, 20, "margin-left: auto"), fixed(50, 20)])
case("margin-auto-column", "flex-direction: column; width: 100px; height: 300px",
     [fixed(50, 20, "margin-top: auto"), fixed(50, 20, "margin-bottom: auto"), fixed(50, 20)])

# order with ties
case("order", "width: 300px; height: 50px",
     [fixed(10, 20, "order: 2"), fixed(20, 20, "order: -1"), fixed(30, 20, "order: 2"), fixed(40, 20), fixed(50, 20, "order: -1")])

# automatic heights of rows and columns, inline-flex shrinking to content
case("auto-height-row", "width: 300px; padding: 5px",
     [fixed(50, 20), fixed(50, 40, "margin-bottom: 6px"), box("width: 50px")])
case("auto-height-row-wrap", "width: 200px; flex-wrap: wrap; row-gap: 4px; padding: 3px", [fixed(80, 30) for _ in range(5)])
case("auto-height-column", "flex-direction: column; width: 100px; padding: 4px; row-gap: 6px",
     [box("height: 20px"), box("height: 30px; margin-top: 5px"), box("height: 10px")])
case("auto-height-column-clamped", "flex-direction: column; width: 100px; max-height: 50px; min-height: 10px",
     [box("height: 40px; flex-shrink: 0"), box("height: 30px; flex-shrink: 0")])
case("auto-height-column-min", "flex-direction: column; width: 100px; min-height: 120px", [box("height: 20px")])
case("inline-flex", "display: inline-flex; padding: 2px; column-gap: 3px", three())
case("inline-flex-column", "display: inline-flex; flex-direction: column; padding: 2px", three())

# overflowing lines
case("overflow-start", "width: 100px; height: 30px", [box("width: 80px; height: 20px; flex-shrink: 0") for _ in range(2)])
case("overflow-end", "width: 100px; height: 30px; justify-content: flex-end",
     [box("width: 80px; height: 20px; flex-shrink: 0") for _ in range(2)])
case("overflow-center", "width: 100px; height: 30px; justify-content: center",
     [box("width: 80px; height: 20px; flex-shrink: 0") for _ in range(2)])
case("overflow-reverse", "width: 100px; height: 30px; flex-direction: row-reverse",
     [box("width: 80px; height: 20px; flex-shrink: 0") for _ in range(2)])
case("overflow-reverse-far", "width: 300px; height: 30px; flex-direction: row-reverse; column-gap: 10px",
     [box("width: %dpx; height: 20px; flex-shrink: 0" % w) for w in (120, 150, 170, 180)])

# nested containers
case("nested-row-in-row", "width: 400px; height: 60px",
     [box("display: flex; flex-grow: 1; column-gap: 5px", fixed(50, 20), fixed(30, 30)), fixed(100, 50)])
case("nested-column-in-row", "width: 400px",
     [box("display: flex; flex-direction: column; width: 120px", box("height: 20px"), box("height: 25px; margin: 0 10px")),
      fixed(60, 30)])
case("nested-row-in-column", "flex-direction: column; width: 300px",
     [box("display: flex; justify-content: space-between", fixed(40, 20), fixed(40, 35)), box("height: 15px")])
case("nested-three-deep", "width: 500px; height: 100px; padding: 5px",
     [box("display: flex; flex-direction: column; flex-grow: 1; padding: 3px",
          box("display: flex; height: 40px", box("flex-grow: 1"), fixed(30, 10)), box("height: 20px")),
      fixed(100, 90)])

# the engine's own rules, kept on purpose
case("differs-grow-below-one", "width: 300px; height: 40px", [box("flex: 0.25 1 50px"), box("flex: 0.25 1 50px")], True)
case("differs-baseline", "align-items: baseline; width: 300px; height: 100px",
     [fixed(50, 20), fixed(50, 40), fixed(50, 30, "margin-top: 10px")], True)
case("differs-wrap-tolerance", "flex-wrap: wrap; width: 100px",
     [box("flex-basis: 50.3px; height: 10px"), box("flex-basis: 50px; height: 10px")], True)
case("differs-auto-margin-before-grow", "width: 300px; height: 50px",
     [fixed(50, 20, "margin-left: auto"), box("flex-grow: 1; height: 20px")], True)
case("differs-basis-content", "width: 300px; height: 40px", [box("flex-basis: content; width: 100px"), fixed(50, 40)], True)

STYLE = """
* { box-sizing: border-box; min-width: 0; min-height: 0; margin: 0; padding: 0; border: 0; }
body { width: 1200px; }
.frame { position: relative; width: 600px; height: 400px; overflow: hidden; }
"""


def to_html(node):
    inner = "".join(to_html(c) for c in node["children"])
    return '<div style="%s">%s</div>' % (html.escape(node["style"]), inner)


def main():
    body = "".join('<div class="frame">%s</div>' % to_html(c["tree"]) for c in CASES)
    results = chromiumpage.run_page(chromiumpage.frame_rects_page(STYLE, body, "div"))
    if len(results) != len(CASES):
        raise SystemExit("expected %d cases, got %d" % (len(CASES), len(results)))
    version = chromiumpage.version()
    for c, rects in zip(CASES, results):
        c["rects"] = rects
    with open(OUT, "w") as f:
        # One case a line: small diffs when a case changes.
        f.write('{"browser": %s, "made_by": "tools/flex-golden.py", "cases": [\n' % json.dumps(version))
        f.write(",\n".join(json.dumps(c) for c in CASES))
        f.write("\n]}\n")
    print("wrote %d cases to %s" % (len(CASES), OUT))


if __name__ == "__main__":
    sys.exit(main())
