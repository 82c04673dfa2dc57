#!/usr/bin/python3
"""Writes tests/fixtures/html/size-golden.json: the box sizes of a table of
HTML sizing cases (stretched and percentage sizes, shrink-to-fit boxes,
absolute boxes, tables) as laid out by headless Chromium (Debian's
`chromium`). Run it by hand after changing the cases; CI only reads the
committed file.

Boxes are content-box with no margin, padding or border unless the case says
so; fonts are size 0 so that line boxes hold only the boxes. Each case
records its tree (tag, style, attributes) and, for every element in
pre-order (the case's root first), getBoundingClientRect relative to the
root's top-left. A case marked "percent" rounds in the browser, so sizes may
differ by 1 px."""
import html
import json
import os

import chromiumpage

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "html", "size-golden.json")


def el(tag, style="", *children, **attrs):
    return {"tag": tag, "style": style, "attrs": attrs, "children": list(children)}


def div(style="", *children):
    return el("div", "display: block; " + style, *children)


def fixed(w, h, extra=""):
    return div("width: %dpx; height: %dpx; %s" % (w, h, extra))


def td(content, style="", **attrs):
    # Cells default to vertical-align middle in a browser, to the top here.
    return el("td", "display: table-cell; vertical-align: top; " + style, content, **attrs)


def tr(*cells):
    return el("tr", "display: table-row", *cells)


def table(style, *children):
    return el("table", "display: table; " + style, *children)


CASES = []


def case(name, tree, percent=False, absolute=False, document=False):
    # document: a block case laid out through a loaded document as well
    CASES.append({"name": name, "tree": tree, "percent": percent, "absolute": absolute, "document": document})


# stretched automatic widths and percentages against the content box
case("stretch", div("width: 400px; height: 120px", div("height: 10px"), div("width: 50%; height: 25%"),
                    div("padding: 5px; height: 10px"), div("", div("", div("height: 12px")))), True)
case("padded-parent", div("padding: 10px; width: 300px; height: 80px", div("height: 10px"), div("width: 25%; height: 50%")), True)
case("odd-percent", div("width: 333px; height: 77px", div("width: 33%; height: 33%"), div("width: 50%; height: 10px")), True)

# a pixel size holds the padding whether it is declared before or after it
case("padding-order", div("width: 300px; height: 100px",
                          div("height: 10px; padding: 5px", div("width: 50%; height: 50%")),
                          div("padding: 4px 6px; width: 100px; height: 20px", div("width: 50%; height: 50%")),
                          div("width: 80px; padding: 2px 3px 4px 1px; height: 30px", fixed(10, 10))),
     document=True)

# shrink-to-fit inline blocks
case("inline-block", div("width: 500px",
                         el("div", "display: inline-block; padding: 3px", fixed(40, 10), fixed(25, 7)),
                         el("div", "display: inline-block", el("div", "display: inline-block; width: 30px; height: 10px"),
                            el("div", "display: inline-block; width: 20px; height: 8px"))))

# absolute boxes with px and % offsets against a positioned block
case("absolute", div("position: relative; width: 300px; height: 200px",
                     div("position: absolute; left: 10px; right: 20px; height: 30px"),
                     div("position: absolute; left: 25%; top: 10%; width: 50px; height: 40px"),
                     div("position: absolute; right: 0px; top: 0px", fixed(70, 15)),
                     div("position: absolute; top: 10px; bottom: 20px; width: 10px"),
                     div("position: absolute; right: 10%; bottom: 5%; width: 60px; height: 20px"),
                     div("width: 100px; height: 50px", div("position: absolute; left: 40px; top: 30px; width: 20px; height: 20px"))),
     True, True)

# tables: fixed layout without over-wide fixed columns, automatic with equal content
case("table-fixed", table("table-layout: fixed; width: 300px",
                          el("tbody", "display: table-row-group",
                             tr(td(fixed(10, 20), "width: 100px"), td(fixed(10, 20))),
                             tr(td(fixed(10, 30)), td(fixed(10, 10))))))
case("table-percent", table("table-layout: fixed; width: 400px",
                            el("tbody", "display: table-row-group",
                               tr(td(fixed(10, 20), "width: 25%"), td(fixed(10, 20)), td(fixed(10, 20))))))
case("table-auto-equal", table("",
                               el("tbody", "display: table-row-group",
                                  tr(td(fixed(50, 10)), td(fixed(50, 10))), tr(td(fixed(50, 14)), td(fixed(50, 10))))))
case("table-rowspan", table("table-layout: fixed; width: 200px",
                            el("tbody", "display: table-row-group",
                               tr(td(fixed(10, 50), rowspan="2"), td(fixed(10, 20))),
                               tr(td(fixed(10, 20))))))
case("table-rowspan-group-end", table("table-layout: fixed; width: 200px",
                                      el("thead", "display: table-header-group",
                                         tr(td(fixed(10, 60), rowspan="3"), td(fixed(10, 20)))),
                                      el("tbody", "display: table-row-group",
                                         tr(td(fixed(10, 20)), td(fixed(10, 20))),
                                         tr(td(fixed(10, 25)), td(fixed(10, 20))))))

# row and column spans together: cells after and between the columns a row
# span covers start at their grid column
case("table-span-cross", table("table-layout: fixed; width: 300px",
                               el("tbody", "display: table-row-group",
                                  tr(td(fixed(10, 20), colspan="2"), td(fixed(10, 50), rowspan="2")),
                                  tr(td(fixed(10, 20)), td(fixed(10, 20))),
                                  tr(td(fixed(10, 10), colspan="3")))))
case("table-span-middle", table("table-layout: fixed; width: 300px",
                                el("tbody", "display: table-row-group",
                                   tr(td(fixed(10, 40), rowspan="2"), td(fixed(10, 20)), td(fixed(10, 40), rowspan="2")),
                                   tr(td(fixed(10, 20))),
                                   tr(td(fixed(10, 10), colspan="2"), td(fixed(10, 10))))))
case("table-span-block", table("table-layout: fixed; width: 400px",
                               el("tbody", "display: table-row-group",
                                  tr(td(fixed(10, 20)), td(fixed(10, 30), rowspan="2", colspan="2"), td(fixed(10, 20))),
                                  tr(td(fixed(10, 20)), td(fixed(10, 20))))))

STYLE = """
* { box-sizing: content-box; margin: 0; padding: 0; border: 0; font-size: 0; line-height: 0; }
table { border-collapse: collapse; border-spacing: 0; }
body { width: 1200px; }
.frame { position: relative; width: 800px; height: 600px; overflow: hidden; }
"""


def to_html(node):
    inner = "".join(to_html(c) for c in node["children"])
    attrs = "".join(' %s="%s"' % (k, html.escape(v)) for k, v in node["attrs"].items())
    return '<%s style="%s"%s>%s</%s>' % (node["tag"], html.escape(node["style"]), attrs, inner, node["tag"])


def main():
    body = "".join('<div class="frame">%s</div>' % to_html(c["tree"]) for c in CASES)
    results = chromiumpage.run_page(chromiumpage.frame_rects_page(STYLE, body, "*"))
    if len(results) != len(CASES):
        raise SystemExit("expected %d cases, got %d" % (len(CASES), len(results)))
    for c, rects in zip(CASES, results):
        c["rects"] = rects
    with open(OUT, "w") as f:
        # One case a line: small diffs when a case changes.
        f.write('{"browser": %s, "made_by": "tools/html-size-golden.py", "cases": [\n' % json.dumps(chromiumpage.version()))
        f.write(",\n".join(json.dumps(c) for c in CASES))
        f.write("\n]}\n")
    print("wrote %d cases to %s" % (len(CASES), OUT))


if __name__ == "__main__":
    main()
