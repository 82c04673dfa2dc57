#!/usr/bin/python3
"""The graph widget's numbers, transcribed from its description: the label
format and the points and labels of an update. Reads commands on standard
input, one a line, and prints one answer line for each:

  format V...              the label of each value, space-separated
  graph L T R B            starts a widget with that padding rectangle
  values V...              adds a graph with these values (none: empty)
  update                   the points of each graph ("-" for an empty one),
                           one line each, then "labels MIN MAX AVERAGE"
"""
import sys


def label(v):
    m = abs(v)
    sign = "-" if v < 0 else ""
    if m < 1000:
        return sign + str(m)
    if m < 1000000:
        k = m / 1000
        return sign + (str(int(k)) if k == int(k) else format(k, ".1f")) + "K"
    k = m / 1000000
    if k >= 100 or k == int(k):
        return sign + str(int(k)) + "KK"
    return sign + format(k, ".1f") + "KK"


def update(rect, graphs):
    left, top, right, bottom = rect
    width, height = right - left + 1, bottom - top + 1
    out = []
    last = None
    for values in graphs:
        if not values:
            out.append("-")
            continue
        low, high = min(values), max(values)
        spread = (high - low) or 1
        steps = max(len(values) - 1, 1)
        points = []
        for i, v in enumerate(values):
            x = int(i * width / steps + left)
            y = int(top + height - (v - low) / spread * height)
            points.append(f"{x},{y}")
        out.append(" ".join(points))
        last = (low, high)
    if not graphs:
        labels = ("0", "1", "0.5")
    else:
        low, high = (label(last[0]), label(last[1])) if last else ("0", "1")
        first = graphs[0]
        if first:
            total = sum(first)
            average = abs(total) // len(first)
            average = label(-average if total < 0 else average)
        else:
            average = "0.5"
        labels = (low, high, average)
    out.append("labels " + " ".join(labels))
    return out


def main():
    rect, graphs = None, []
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "format":
            print(" ".join(label(int(w)) for w in words[1:]))
        elif words[0] == "graph":
            rect, graphs = tuple(int(w) for w in words[1:5]), []
        elif words[0] == "values":
            graphs.append([int(w) for w in words[1:]])
        elif words[0] == "update":
            print("\n".join(update(rect, graphs)))


if __name__ == "__main__":
    main()
