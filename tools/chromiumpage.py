"""Runs one page in headless Chromium (Debian's `chromium`) and returns what
its script wrote as JSON into <pre id="out">. Shared by the golden scripts,
which are run by hand: the tests read their committed output."""

import html
import json
import os
import re
import shutil
import subprocess
import tempfile


def chromium_path():
    path = shutil.which("chromium") or shutil.which("chromium-browser")
    if not path:
        raise SystemExit("chromium is not installed (apt-get install chromium)")
    return path


def version():
    return subprocess.run([chromium_path(), "--version"], capture_output=True, text=True).stdout.strip()


def run_page(page_text, extra_flags=(), timeout=120):
    """Loads page_text from a temporary file and returns the parsed JSON the
    page put into <pre id="out">."""
    chromium = chromium_path()
    with tempfile.TemporaryDirectory() as tmp:
        page = os.path.join(tmp, "page.html")
        with open(page, "w") as f:
            f.write(page_text)
        out = subprocess.run(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             *extra_flags, "--user-data-dir=" + os.path.join(tmp, "profile"), "--dump-dom", "file://" + page],
            check=True, capture_output=True, text=True, timeout=timeout).stdout
    m = re.search(r'<pre id="out">(.*?)</pre>', out, re.S)
    if not m or not m.group(1):
        raise SystemExit("no result in the dumped page")
    return json.loads(html.unescape(m.group(1)))


FRAME_RECTS_SCRIPT = """<script>
const out = [];
for (const frame of document.querySelectorAll('.frame')) {
  const root = frame.firstElementChild;
  const origin = root.getBoundingClientRect();
  const rects = [];
  for (const el of [root, ...root.querySelectorAll('%s')]) {
    const r = el.getBoundingClientRect();
    rects.push([r.left - origin.left, r.top - origin.top, r.width, r.height]);
  }
  out.push(rects);
}
document.getElementById('out').textContent = JSON.stringify(out);
</script>"""


def frame_rects_page(style, frames, elements="*"):
    """A page of `<div class="frame">` boxes (`frames`, already HTML) under
    `style`; its script reports, per frame, the rectangle [left, top, width,
    height] of the frame's first element and of each descendant matching the
    selector `elements`, relative to that first element, in pre-order."""
    return ('<!DOCTYPE html><html><head><style>%s</style></head><body><div id="cases">%s</div>'
            '<pre id="out"></pre>%s</body></html>') % (style, frames, FRAME_RECTS_SCRIPT % elements)
