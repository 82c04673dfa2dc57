#!/usr/bin/env python3
"""Writes tests/fixtures/html/flow-golden.json: small HTML documents of empty
fixed-size boxes and, for every element with an id, its rectangle relative to
its parent element as headless Chromium lays it out (getBoundingClientRect).
Run by hand when the documents change; the tests read the committed file."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromiumpage  # noqa: E402

# Divs keep their defaults (content-box, no border, margin or padding); display,
# width and height are stated since widgets default to other ones. font-size 0
# and vertical-align top put inline-blocks on the line's top without gaps, and
# the documents have no whitespace between them.
BASE = "div { display: block; width: auto; height: auto; font-size: 0; vertical-align: top; } .i { display: inline-block; }"

DOCUMENTS = {
    "block-stacking": (
        "#c { width: 200px; height: 300px; } #a { width: 100px; height: 20px; } #b { height: 30px; }"
        " #d { width: 50px; height: 10px; }",
        '<div id="c"><div id="a"></div><div id="b"></div><div id="d"></div></div>'),
    "inline-wrapping": (
        "#c { width: 100px; height: 100px; text-align: start; } #a { width: 40px; height: 20px; }"
        " #b { width: 30px; height: 30px; } #e { width: 50px; height: 20px; } #f { width: 20px; height: 10px; }",
        '<div id="c"><div id="a" class="i"></div><div id="b" class="i"></div>'
        '<div id="e" class="i"></div><div id="f" class="i"></div></div>'),
    "text-align-left": (
        "#c { width: 200px; height: 50px; text-align: left; } #a { width: 20px; height: 10px; }"
        " #b { width: 30px; height: 10px; } #e { width: 40px; height: 10px; }",
        '<div id="c"><div id="a" class="i"></div><div id="b" class="i"></div><div id="e" class="i"></div></div>'),
    "text-align-center": (
        "#c { width: 200px; height: 50px; text-align: center; } #a { width: 20px; height: 10px; }"
        " #b { width: 30px; height: 10px; } #e { width: 40px; height: 10px; }",
        '<div id="c"><div id="a" class="i"></div><div id="b" class="i"></div><div id="e" class="i"></div></div>'),
    "text-align-right": (
        "#c { width: 200px; height: 50px; text-align: right; } #a { width: 20px; height: 10px; }"
        " #b { width: 30px; height: 10px; } #e { width: 40px; height: 10px; }",
        '<div id="c"><div id="a" class="i"></div><div id="b" class="i"></div><div id="e" class="i"></div></div>'),
    "text-align-right-wrapping": (
        "#c { width: 100px; height: 100px; text-align: right; } #a { width: 40px; height: 20px; }"
        " #b { width: 30px; height: 30px; } #e { width: 50px; height: 20px; } #f { width: 20px; height: 10px; }",
        '<div id="c"><div id="a" class="i"></div><div id="b" class="i"></div>'
        '<div id="e" class="i"></div><div id="f" class="i"></div></div>'),
    "right-floats-chained-then-clear": (
        "#c { width: 300px; height: 200px; } #r { float: right; width: 60px; height: 120px; }"
        " #s { float: right; width: 40px; height: 80px; } #t { float: right; width: 30px; height: 20px; }"
        " #b { clear: right; height: 10px; }",
        '<div id="c"><div id="r"></div><div id="s"></div><div id="t"></div><div id="b"></div></div>'),
    "floats-then-inline": (
        "#c { width: 300px; height: 200px; text-align: start; } #l { float: left; width: 50px; height: 100px; }"
        " #m { float: left; width: 40px; height: 80px; } #r { float: right; width: 60px; height: 120px; }"
        " #a { width: 30px; height: 20px; }",
        '<div id="c"><div id="l"></div><div id="m"></div><div id="r"></div><div id="a" class="i"></div></div>'),
    "clear-below-float": (
        "#c { width: 300px; height: 200px; } #r { float: right; width: 60px; height: 120px; }"
        " #b { clear: right; height: 10px; }",
        '<div id="c"><div id="r"></div><div id="b"></div></div>'),
    "flex-align-items-center": (
        "#c { display: flex; align-items: center; width: 200px; height: 100px; }"
        " #a { width: 30px; height: 20px; } #b { width: 40px; height: 40px; }",
        '<div id="c"><div id="a"></div><div id="b"></div></div>'),
}

SCRIPT = """
<script>
const out = {};
for (const el of document.querySelectorAll('[id]')) {
  if (el.id === 'out') continue;
  const r = el.getBoundingClientRect();
  const p = el.parentElement.getBoundingClientRect();
  const top = el.parentElement === document.body;
  out[el.id] = top ? [null, null, r.width, r.height] : [r.left - p.left, r.top - p.top, r.width, r.height];
}
document.getElementById('out').textContent = JSON.stringify(out);
</script>
"""


def main():
    result = {"browser": chromiumpage.version(), "documents": []}
    for name, (css, body) in DOCUMENTS.items():
        page = ("<!DOCTYPE html><html><head><style>" + BASE + " " + css + "</style></head><body>" + body +
                '<pre id="out"></pre>' + SCRIPT + "</body></html>")
        rects = chromiumpage.run_page(page)
        result["documents"].append({"name": name, "css": BASE + " " + css, "body": body, "rects": rects})
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "html",
                          "flow-golden.json")
    with open(target, "w") as f:
        json.dump(result, f, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
