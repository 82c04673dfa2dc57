#!/usr/bin/python3
"""The flex relayout beside headless Chromium's, in one run: the 2,231-box
tree of bench/flex.cpp is laid out by Chromium at its two widths in turn,
each layout forced and timed in the page, then bench_flex times
BM_FlexLayout on the same tree; prints both and their ratio.

  bench/flex-chromium.py build/release/bench/bench_flex [rounds]

Chromium's figure is the median of `rounds` batches of 40 relayouts."""
import json
import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools"))
import chromiumpage  # noqa: E402

# The tree of bench/flex.cpp: gaps 2px (rows) and 3px (columns) everywhere,
# no automatic minimum sizes, as the engine has none.
PAGE = """<!DOCTYPE html><html><head><style>
div { box-sizing: border-box; min-width: 0; min-height: 0; margin: 0; padding: 0; }
.f { display: flex; row-gap: 2px; column-gap: 3px; }
.w { flex-wrap: wrap; }
.c { flex-direction: column; }
</style></head><body><div id="host"></div><pre id="out"></pre><script>
const host = document.getElementById('host');
function div(parent, cls, style) {
  const d = document.createElement('div');
  d.className = cls;
  if (style) d.style.cssText = style;
  parent.appendChild(d);
  return d;
}
const root = div(host, 'f w', 'width: 1200px');
for (let a = 0; a < 5; ++a) {
  const col = div(root, 'f c', 'flex-grow: 1');
  for (let b = 0; b < 5; ++b) {
    const row = div(col, 'f w');
    for (let c = 0; c < 8; ++c) {
      const inner = div(row, 'f c', 'flex-grow: ' + (c % 3));
      for (let d = 0; d < 10; ++d)
        div(inner, '', 'width: ' + (4 + d) + 'px; height: ' + (3 + c) + 'px; flex-shrink: ' + (d % 2));
    }
  }
}
const last = root.lastElementChild.lastElementChild.lastElementChild.lastElementChild;
let toA = false;
function relayout() {
  root.style.width = (toA ? 1200 : 1000) + 'px';
  toA = !toA;
  return last.getBoundingClientRect().right; // forces the layout
}
for (let i = 0; i < 20; ++i) relayout();
const batches = [];
for (let r = 0; r < ROUNDS; ++r) {
  const t0 = performance.now();
  for (let i = 0; i < 40; ++i) relayout();
  batches.push((performance.now() - t0) / 40);
}
document.getElementById('out').textContent =
  JSON.stringify({boxes: root.querySelectorAll('div').length + 1, ms: batches});
</script></body></html>"""


def chromium_ms(rounds):
    result = chromiumpage.run_page(PAGE.replace("ROUNDS", str(rounds)))
    if result["boxes"] != 2231:
        raise SystemExit("the page's tree has %d boxes, not 2,231" % result["boxes"])
    return statistics.median(result["ms"])


def engine_ms(bench):
    out = subprocess.run([bench, "--benchmark_filter=^BM_FlexLayout$", "--benchmark_format=json",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    for b in json.loads(out[out.index("{"):])["benchmarks"]:
        if b["name"].endswith("_median"):
            return b["real_time"] / 1000.0 if b["time_unit"] == "us" else b["real_time"] / 1e6
    raise SystemExit("no median in the benchmark's output")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    chromium = chromium_ms(rounds)
    engine = engine_ms(sys.argv[1])
    print("Chromium relayout %.3f ms, engine %.3f ms: %.2fx (%s)" % (chromium, engine, engine / chromium,
                                                                    chromiumpage.version()))


if __name__ == "__main__":
    main()
