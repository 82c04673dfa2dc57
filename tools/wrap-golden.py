#!/usr/bin/python3
"""Writes tests/fixtures/graphics/wrap-golden.json: where headless Chromium
(Debian's `chromium`) breaks lines of `white-space: pre-wrap` text, for each
text, width and overflow-wrap x word-break x hyphens case. Run it by hand
after changing the cases; CI only reads the committed file.

The page's font (built here with fontTools) gives every character 600/1000 em
per UTF-8 byte, so at 10 px a character of n bytes is 6 n pixels wide: the
same as the bitmap font `make-bitmap-font.py synthetic --uniform 6
--space-width 6` that the test wraps with.

Each case's "lines" is the browser's result written as the text wrapper
writes it: a line feed at every break, a hyphen before the line feed where
the browser shows one at a soft hyphen, U+00AD and U+200B left out."""
import base64
import io
import json
import os
import sys

import chromiumpage

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "graphics", "wrap-golden.json")

SHY, ZWSP, NBSP = "\u00ad", "\u200b", "\u00a0"
# The browser draws these invisible whatever the font says; the wrapper drops them.
IGNORED = {SHY, ZWSP}

# (text, widths in pixels); 6 pixels a byte.
TEXTS = [
    ("aaa bbb", [30, 36]),
    ("aaaaaaaaaa", [30, 36]),
    ("aaa" + SHY + "bbbb", [30]),
    ("aaaa" + SHY + "bbbb" + SHY + "cccc", [36, 48]),
    ("aaaa" + ZWSP + "bbbbbbbbb", [36]),
    ("aaa" + NBSP + "bbb ccc", [30, 48]),
    ("aa-bbb ccc", [36]),
    ("well-known words", [42, 60]),
    ("one two three four", [30, 54]),
    ("aa bbbbbbbbbb c", [36]),
    ("ab\ncdefgh ijk", [30]),
    ("caf\u00e9 cr\u00e8me", [30, 36]),
    ("\u3042\u3044\u3046\u3048\u304a", [18, 30]),
    ("supercalifragilistic", [48]),
]

OVERFLOW_WRAP = ["normal", "break-word", "anywhere"]
WORD_BREAK = ["normal", "break-all", "keep-all"]
HYPHENS = ["none", "manual", "auto"]


def characters():
    chars = {chr(c) for c in range(32, 127)}
    for text, _ in TEXTS:
        chars.update(text)
    chars.discard("\n")
    return sorted(chars)


def glyph_name(ch):
    return "space" if ch == " " else "uni%04X" % ord(ch)


def make_font():
    chars = characters()
    names = [".notdef"] + [glyph_name(c) for c in chars]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({ord(c): glyph_name(c) for c in chars})
    glyphs, metrics = {}, {}
    for name, ch in [(".notdef", None)] + [(glyph_name(c), c) for c in chars]:
        advance = 600 * (len(ch.encode("utf-8")) if ch else 1)
        pen = TTGlyphPen(None)
        if ch is not None and ch not in " " + NBSP:
            # A box inside the advance, so the page shows something.
            pen.moveTo((50, 0))
            pen.lineTo((50, 700))
            pen.lineTo((advance - 50, 700))
            pen.lineTo((advance - 50, 0))
            pen.closePath()
        glyphs[name] = pen.glyph()
        metrics[name] = (advance, 50 if ch is not None and ch not in " " + NBSP else 0)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "WrapSix", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    out = io.BytesIO()
    fb.save(out)
    return out.getvalue()


def cases():
    for text, widths in TEXTS:
        for width in widths:
            for ow in OVERFLOW_WRAP:
                for wb in WORD_BREAK:
                    for hy in HYPHENS:
                        yield {"text": text, "width": width, "overflow-wrap": ow, "word-break": wb, "hyphens": hy}


# Every character's line comes from its rectangle; a line is 20 px high.
PAGE = """<!DOCTYPE html><html lang="en"><head><style>
@font-face { font-family: WrapSix; src: url(data:font/ttf;base64,%s); }
.probe { font: 10px/20px WrapSix; white-space: pre-wrap; text-align: left; padding: 0; margin: 0;
         letter-spacing: 0; word-spacing: 0; font-kerning: none; tab-size: 8; }
</style></head><body><div id="host"></div><pre id="out"></pre><script>
const cases = %s;
function lineOf(node, i, top) {
  const r = document.createRange();
  r.setStart(node, i); r.setEnd(node, i + 1);
  const rects = r.getClientRects();
  // After a soft-hyphen break the first rectangle is the shown hyphen's.
  return rects.length ? Math.round((rects[rects.length - 1].top - top) / 20) : null;
}
function run() {
  const host = document.getElementById('host');
  const rows = [];
  for (const c of cases) {
    const d = document.createElement('div');
    d.className = 'probe';
    d.style.width = c.width + 'px';
    d.style.overflowWrap = c['overflow-wrap'];
    d.style.wordBreak = c['word-break'];
    d.style.hyphens = c.hyphens;
    d.textContent = c.text;
    host.appendChild(d);
    const node = d.firstChild, top = d.getBoundingClientRect().top;
    const units = c.text;
    let out = '', line = 0, pendingShy = false;
    for (let i = 0; i < units.length; ++i) {
      const ch = units[i];
      if (ch === '\\u00ad') { pendingShy = true; continue; }
      if (ch === '\\u200b') continue;
      if (ch === '\\n') { out += ch; ++line; pendingShy = false; continue; }
      const at = lineOf(node, i, top);
      if (at === null) { rows.push({error: 'no rectangle', c: c, i: i}); break; }
      for (; line < at; ++line) {
        out += (pendingShy && c.hyphens !== 'none' && line + 1 === at ? '-' : '') + '\\n';
      }
      pendingShy = false;
      out += ch;
    }
    rows.push(Object.assign({}, c, {lines: out, height: Math.round(d.getBoundingClientRect().height)}));
    host.removeChild(d);
  }
  document.getElementById('out').textContent = JSON.stringify(rows);
}
document.fonts.load('10px WrapSix').then(run, e => {
  document.getElementById('out').textContent = JSON.stringify([{error: String(e)}]);
});
</script></body></html>"""


def main():
    font = base64.b64encode(make_font()).decode("ascii")
    all_cases = list(cases())
    rows = chromiumpage.run_page(PAGE % (font, json.dumps(all_cases)), extra_flags=["--virtual-time-budget=10000"], timeout=180)
    bad = [r for r in rows if "error" in r]
    if bad or len(rows) != len(all_cases):
        raise SystemExit("browser failed: %r" % bad[:3])
    for r in rows:
        # The page's 20 px lines must agree with the lines found per character.
        if r["height"] != 20 * (r["lines"].count("\n") + 1):
            raise SystemExit("line count disagrees with the box height: %r" % r)
        del r["height"]
    version = chromiumpage.version()
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        head = {"made-by": "tools/wrap-golden.py", "browser": version,
                "font": "600/1000 em per UTF-8 byte at 10 px: 6 px a byte"}
        # One case a line, so a change of the browser's result shows as a line of diff.
        f.write(json.dumps(head)[:-1] + ', "cases": [\n')
        f.write(",\n".join(json.dumps(r) for r in rows))
        f.write("\n]}\n")
    print("wrote %d cases to %s" % (len(rows), OUT))


if __name__ == "__main__":
    sys.exit(main())
