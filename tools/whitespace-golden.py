#!/usr/bin/python3
"""Writes tests/fixtures/ui/whitespace-golden.json: the innerText headless
Chromium (Debian's `chromium`) gives for <pre style="white-space:X">TEXT</pre>
for each white-space value and each text below. Run it by hand after changing
the texts; CI only reads the committed file.

The markup goes through the browser's HTML parser (innerHTML), so a line
break right after <pre> is dropped as the parser does."""
import json
import os
import sys

import chromiumpage

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "ui", "whitespace-golden.json")

VALUES = ["normal", "nowrap", "pre", "pre-wrap", "pre-line"]

TEXTS = [
    "plain",
    "two  words",
    "\n  two   words  ",
    "\n \nhello \n world",
    "\r\nafter crlf",
    "\n\nkeeps one",
    "tab\there",
    " lead and trail ",
    "a\n\n\nb",
    "line \n next",
    "cr\rinside",
    "cr\r\nlf inside",
    "form\ffeed",
    "vertical\vtab",
    "   ",
    "",
    "x  \t \n  y",
]

PAGE = """<!DOCTYPE html><html><body><div id="box"></div><pre id="out"></pre><script>
const values = %s, texts = %s;
const box = document.getElementById('box');
const esc = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;');
const rows = [];
for (const v of values) for (const t of texts) {
  box.innerHTML = '<pre style="white-space:' + v + '">' + esc(t) + '</pre>';
  rows.push({value: v, text: t, innerText: box.firstChild.innerText});
}
box.innerHTML = '';
document.getElementById('out').textContent = JSON.stringify(rows);
</script></body></html>"""


def main():
    rows = chromiumpage.run_page(PAGE % (json.dumps(VALUES), json.dumps(TEXTS)))
    version = chromiumpage.version()
    with open(OUT, "w") as f:
        json.dump({"browser": version, "made-by": "tools/whitespace-golden.py", "rows": rows}, f, indent=1)
        f.write("\n")
    print("wrote %d rows to %s" % (len(rows), OUT))


if __name__ == "__main__":
    sys.exit(main())
