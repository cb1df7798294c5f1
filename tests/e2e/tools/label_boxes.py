#!/usr/bin/env python3
"""Checks the labels of a report picture (SVG): every <g class="label"> holds
its strokes and a <title> with its text; no two label boxes (the bounding
boxes of their strokes) overlap; every box lies inside the picture; no line
drawn outside a label or caption passes through a box. Prints the number of
labels; exits 1 with the reasons otherwise."""
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"


def points_of(el):
    if el.tag == NS + "polyline" or el.tag == NS + "polygon":
        pts = []
        for pair in el.get("points", "").split():
            x, y = pair.split(",")
            pts.append((float(x), float(y)))
        return [pts]
    if el.tag == NS + "path":
        runs = []
        for command, x, y in re.findall(r"([ML])\s*(-?[0-9.]+)[ ,](-?[0-9.]+)", el.get("d", "")):
            if command == "M" or not runs:
                runs.append([])
            runs[-1].append((float(x), float(y)))
        return runs
    return []


def crosses(a, b, box):
    # Whether the segment a-b reaches into the inside of the box (clipped).
    x0, y0, x1, y1 = box
    t0, t1 = 0.0, 1.0
    dx, dy = b[0] - a[0], b[1] - a[1]
    for p, q in ((-dx, a[0] - x0), (dx, x1 - a[0]), (-dy, a[1] - y0), (dy, y1 - a[1])):
        if p == 0:
            if q <= 0:
                return False
            continue
        t = q / p
        if p < 0:
            if t >= t1:
                return False
            t0 = max(t0, t)
        else:
            if t <= t0:
                return False
            t1 = min(t1, t)
    return t0 < t1


def main(path):
    root = ET.parse(path).getroot()
    width, height = float(root.get("width")), float(root.get("height"))
    faults, labels, lines = [], [], []

    def walk(el, inside):
        for child in el:
            cls = child.get("class")
            if child.tag == NS + "g" and cls in ("label", "caption"):
                title = child.find(NS + "title")
                strokes = [p for s in child for p in points_of(s) if p]
                if title is None or not (title.text or "").strip():
                    faults.append("a %s without its text" % cls)
                if not strokes:
                    faults.append("a %s without strokes: %r" % (cls, title.text if title is not None else None))
                    continue
                xs = [x for run in strokes for x, _ in run]
                ys = [y for run in strokes for _, y in run]
                if cls == "label":
                    labels.append(((min(xs), min(ys), max(xs), max(ys)), title.text))
                continue
            if child.tag == NS + "g":
                walk(child, inside)
                continue
            for run in points_of(child):
                if child.tag == NS + "polygon":
                    run = run + run[:1]
                lines.extend(zip(run, run[1:]))

    walk(root, False)
    eps = 0.01
    for i, (a, ta) in enumerate(labels):
        if a[0] < -eps or a[1] < -eps or a[2] > width + eps or a[3] > height + eps:
            faults.append("label %r outside the picture: %s" % (ta, a))
        for b, tb in labels[i + 1:]:
            if a[0] < b[2] - eps and b[0] < a[2] - eps and a[1] < b[3] - eps and b[1] < a[3] - eps:
                faults.append("labels %r and %r overlap: %s %s" % (ta, tb, a, b))
    for box, text in labels:
        inner = (box[0] + eps, box[1] + eps, box[2] - eps, box[3] - eps)
        for a, b in lines:
            if crosses(a, b, inner):
                faults.append("a line %s-%s passes through label %r %s" % (a, b, text, box))
                break
    if faults:
        print("\n".join(faults[:40]), file=sys.stderr)
        return 1
    print(len(labels))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
