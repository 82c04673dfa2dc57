#!/usr/bin/python3
"""Writes tests/fixtures/stdext/colour-golden.tsv: the colour a real browser
computes for each colour text, rendered by headless Chromium (Debian's
`chromium`). Run it by hand after changing the list of texts; CI only reads
the committed table.

Each row: text, then "r g b a" on the 0..255 scale (alpha rounded from the
browser's 0..1 value), or "invalid" when the browser rejects the text."""
import math
import json
import os
import re
import sys

import chromiumpage

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "stdext", "colour-golden.tsv")

CSS_NAMES = """aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue
blueviolet brown burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan
darkblue darkcyan darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen
darkorange darkorchid darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey
darkturquoise darkviolet deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite
forestgreen fuchsia gainsboro ghostwhite gold goldenrod gray green greenyellow grey honeydew hotpink
indianred indigo ivory khaki lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral
lightcyan lightgoldenrodyellow lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen
lightskyblue lightslategray lightslategrey lightsteelblue lightyellow lime limegreen linen magenta
maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue
mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin
navajowhite navy oldlace olive olivedrab orange orangered orchid palegoldenrod palegreen
paleturquoise palevioletred papayawhip peachpuff peru pink plum powderblue purple rebeccapurple red
rosybrown royalblue saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue
slategray slategrey snow springgreen steelblue tan teal thistle tomato turquoise violet wheat white
whitesmoke yellow yellowgreen transparent""".split()

ENGINE_NAMES = ("alpha black white red darkRed green darkGreen blue darkBlue pink darkPink yellow "
                "darkYellow teal darkTeal gray darkGray lightGray orange").split()

OTHER = [
    # letter case of CSS names
    "Green", "GREEN", "DarkRed", "TRANSPARENT", "AliceBlue", "grey", "darkred", "nonsense",
    # hexadecimal forms
    "#f00", "#f00c", "#ff000080", "#ff00", "#abc", "#ABC", "#AbCdEf", "#12345678", "#00000000",
    "#fffff", "#1234567", "#", "#zz0000", "#0g0",
    # rgb() and rgba()
    "rgb(255, 0, 0)", "rgb(100%,0%,0%)", "rgba(255,0,0,0.5)", "rgb(300,-5,0)", "rgb(10,20,30)",
    "rgb( 10 , 20 , 30 )", "rgb(50%,25%,75%)", "rgb(12.5%,0%,99.9%)", "rgb(0%,100%,150%)",
    "rgba(10,20,30,50%)", "rgba(0,0,0,0)", "rgba(1,2,3,1.0)", "rgba(1,2,3,0.25)", "rgba(1,2,3,.75)",
    "rgba(1,2,3,2.5)", "rgba(1,2,3,-0.5)", "rgba(1,2,3,1e-1)", "rgba(200,100,50,0.333)",
    "rgb(1,2)", "rgb(1,2,3,4)", "RGB(1,2,3)", "rgba(255,0,0)", "rgb(a,1,2)", "rgb(,1,2)",
    "rgb()", "rgba(1,2,3,1)", "rgba(1,2,3,128)", "rgb(99999999999,0,0)",
    # hsl() and hsla()
    "hsl(120, 100%, 50%)", "hsl(0,0%,50%)", "hsl(-120,100%,50%)", "hsl(480,100%,50%)",
    "hsl(30,50%,60%)", "hsl(200deg,40%,30%)", "hsl(270,75%,25%)", "hsl(210,65%,45%)",
    "hsl(0,100%,50%)", "hsl(60,100%,50%)", "hsl(180,100%,50%)", "hsl(240,100%,50%)",
    "hsl(300,100%,50%)", "hsl(359,100%,50%)", "hsl(15,80%,20%)", "hsl(45,30%,85%)",
    "hsl(330,90%,70%)", "hsl(100,10%,10%)", "hsl(720,50%,50%)", "hsl(0,0%,0%)", "hsl(0,0%,100%)",
    "hsl(90,100%,100%)", "hsl(123.5,45.5%,67.5%)", "hsl(120,100%,50%,)",
    "hsla(90,60%,40%,0.3)", "hsla(200,50%,50%,50%)", "hsla(10,20%,30%,1.0)", "hsla(0,100%,50%,0)",
    "hsl(120,50,50)", "hsla(120,100%,50%,128)",
]

TEXTS = CSS_NAMES + ENGINE_NAMES + OTHER

PAGE = """<!DOCTYPE html><html><body><div id="probe"></div><pre id="out"></pre><script>
const texts = %s;
const probe = document.getElementById('probe');
const rows = [];
for (const t of texts) {
  probe.style.color = '';
  probe.style.color = t;
  if (probe.style.color === '') { rows.push([t, 'invalid']); continue; }
  rows.push([t, getComputedStyle(probe).color]);
}
document.getElementById('out').textContent = JSON.stringify(rows);
</script></body></html>"""


def browser_rgba(computed):
    m = re.fullmatch(r"rgba?\(([^)]*)\)", computed.strip())
    if not m:
        raise SystemExit("unexpected computed colour %r" % computed)
    parts = [p.strip() for p in m.group(1).replace("/", ",").split(",")]
    # Halves round away from zero, as the engine does (Python's round() would
    # round them to even).
    r, g, b = (math.floor(float(p) + 0.5) for p in parts[:3])
    a = math.floor(float(parts[3]) * 255 + 0.5) if len(parts) > 3 else 255
    return "%d %d %d %d" % (r, g, b, a)


def main():
    rows = chromiumpage.run_page(PAGE % json.dumps(TEXTS))
    version = chromiumpage.version()
    with open(OUT, "w") as f:
        f.write("# colour text\tbrowser result (r g b a, 0..255) from %s; made by tools/colour-golden.py\n" % version)
        for text, computed in rows:
            value = "invalid" if computed == "invalid" else browser_rgba(computed)
            f.write("%s\t%s\n" % (text, value))
    print("wrote %d rows to %s" % (len(rows), OUT))


if __name__ == "__main__":
    sys.exit(main())
