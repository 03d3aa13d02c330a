#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the program's pictures and writes them as PNG files.

    python3 make_pictures.py [output folder]      (default: the folder of this script)

icon.png   32 x 32, at most 256 colours: a plate with a fork and a knife on an orange tile
food.png   139 x 161: a red pot with steam on a chequered tablecloth
info.png   20 x 20: a blue circle with a white "i"
icon-16.png, icon-22.png, icon-24.png: the icon redrawn for each small launcher size
icon-32.png, icon-48.png, icon-64.png, icon-128.png, icon-256.png: the icon at launcher sizes

Every picture is a list of shapes in a coordinate space of its own, rendered with
supersampling. Standard library only; the output is the same on every run.
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- shapes


class Shape:
    """A filled area with a colour (r, g, b) or a function (x, y) -> (r, g, b), and an
    opacity."""

    def __init__(self, colour, alpha=1.0):
        self.colour = colour
        self.alpha = alpha

    def colour_at(self, x, y):
        return self.colour(x, y) if callable(self.colour) else self.colour


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry, colour, alpha=1.0, part=None):
        super().__init__(colour, alpha)
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry
        self.part = part  # None, "upper" or "lower"
        self.box = (cx - rx, cy - ry, cx + rx, cy + ry)

    def covers(self, x, y):
        if self.part == "upper" and y > self.cy or self.part == "lower" and y < self.cy:
            return False
        dx, dy = (x - self.cx) / self.rx, (y - self.cy) / self.ry
        return dx * dx + dy * dy <= 1.0


def circle(cx, cy, r, colour, alpha=1.0):
    return Ellipse(cx, cy, r, r, colour, alpha)


class Ring(Shape):
    def __init__(self, cx, cy, r_outer, r_inner, colour, alpha=1.0):
        super().__init__(colour, alpha)
        self.cx, self.cy, self.ro, self.ri = cx, cy, r_outer, r_inner
        self.box = (cx - r_outer, cy - r_outer, cx + r_outer, cy + r_outer)

    def covers(self, x, y):
        d = (x - self.cx) ** 2 + (y - self.cy) ** 2
        return self.ri * self.ri <= d <= self.ro * self.ro


class RoundRect(Shape):
    def __init__(self, x0, y0, x1, y1, r, colour, alpha=1.0, r_bottom=None):
        super().__init__(colour, alpha)
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.rt, self.rb = r, r if r_bottom is None else r_bottom
        self.box = (x0, y0, x1, y1)

    def covers(self, x, y):
        if not (self.x0 <= x <= self.x1 and self.y0 <= y <= self.y1):
            return False
        r = self.rt if y < (self.y0 + self.y1) / 2 else self.rb
        if r <= 0:
            return True
        cx = min(max(x, self.x0 + r), self.x1 - r)
        cy = min(max(y, self.y0 + r), self.y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1, colour, alpha=1.0):
    return RoundRect(x0, y0, x1, y1, 0, colour, alpha)


class Stroke(Shape):
    """A polyline of the given width with round ends and joints."""

    def __init__(self, points, width, colour, alpha=1.0):
        super().__init__(colour, alpha)
        self.points = points
        self.h = width / 2.0
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.box = (min(xs) - self.h, min(ys) - self.h, max(xs) + self.h, max(ys) + self.h)

    def covers(self, x, y):
        h2 = self.h * self.h
        for (ax, ay), (bx, by) in zip(self.points, self.points[1:]):
            vx, vy = bx - ax, by - ay
            length2 = vx * vx + vy * vy
            t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / length2))
            dx, dy = x - (ax + t * vx), y - (ay + t * vy)
            if dx * dx + dy * dy <= h2:
                return True
        return False


class Polygon(Shape):
    def __init__(self, points, colour, alpha=1.0):
        super().__init__(colour, alpha)
        self.points = points
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.box = (min(xs), min(ys), max(xs), max(ys))

    def covers(self, x, y):
        inside = False
        pts = self.points
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside


class Clipped(Shape):
    """A shape drawn only where another one lies."""

    def __init__(self, shape, clip):
        super().__init__(shape.colour, shape.alpha)
        self.shape, self.clip = shape, clip
        a, b = shape.box, clip.box
        self.box = (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))

    def covers(self, x, y):
        return self.clip.covers(x, y) and self.shape.covers(x, y)


def wave(x, y0, y1, amplitude, turns, steps=40):
    """The points of a vertical wavy line, for steam."""
    return [
        (x + amplitude * math.sin(turns * 2 * math.pi * i / steps), y0 + (y1 - y0) * i / steps)
        for i in range(steps + 1)
    ]


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def hexc(text):
    return tuple(int(text[i : i + 2], 16) for i in (1, 3, 5))


def vertical(top_colour, bottom_colour, y0, y1):
    a, b = hexc(top_colour), hexc(bottom_colour)
    return lambda x, y: mix(a, b, (y - y0) / (y1 - y0))


def horizontal(left_colour, right_colour, x0, x1):
    a, b = hexc(left_colour), hexc(right_colour)
    return lambda x, y: mix(a, b, (x - x0) / (x1 - x0))


# ---------------------------------------------------------------- rendering


def render(shapes, width, height, size, samples):
    """Renders `shapes`, laid out on a width x height canvas, at size (w, h) pixels.
    Returns rows of (r, g, b, a) with components 0..255."""
    out_w, out_h = size
    sx, sy = width / out_w, height / out_h
    n = samples
    offsets = [(i + 0.5) / n for i in range(n)]
    rows = []
    for py in range(out_h):
        row = []
        # Shapes that can touch this row.
        y_lo, y_hi = py * sy, (py + 1) * sy
        live = [s for s in shapes if s.box[1] <= y_hi and s.box[3] >= y_lo]
        for px in range(out_w):
            x_lo, x_hi = px * sx, (px + 1) * sx
            here = [s for s in live if s.box[0] <= x_hi and s.box[2] >= x_lo]
            acc = [0.0, 0.0, 0.0, 0.0]
            for oy in offsets:
                y = (py + oy) * sy
                for ox in offsets:
                    x = (px + ox) * sx
                    r = g = b = a = 0.0
                    for s in here:
                        if s.covers(x, y):
                            c = s.colour_at(x, y)
                            k = s.alpha
                            # "over", with premultiplied colour
                            r = c[0] * k + r * (1 - k)
                            g = c[1] * k + g * (1 - k)
                            b = c[2] * k + b * (1 - k)
                            a = k + a * (1 - k)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            count = n * n
            alpha = acc[3] / count
            if alpha > 0:
                pixel = tuple(round(acc[i] / count / alpha) for i in range(3))
            else:
                pixel = (0, 0, 0)
            row.append((*pixel, round(alpha * 255)))
        rows.append(row)
    return rows


def flatten(rows, backdrop, keep=0.35):
    """The window pictures are fully opaque or fully clear: pixels at least `keep` opaque are blended onto a
    neutral backdrop and kept, the others become transparent."""
    result = []
    for row in rows:
        out = []
        for r, g, b, a in row:
            t = a / 255
            if t < keep:
                out.append(None)
            else:
                out.append(tuple(round(v) for v in mix(backdrop, (r, g, b), t)))
        result.append(out)
    return result


def limit_colours(rows, most):
    """Coarsens the colours step by step until at most `most` remain."""
    step = 1
    while True:
        quantised = [
            [None if p is None else tuple(min(255, (v // step) * step + step // 2) for v in p)
             for p in row]
            for row in rows
        ]
        colours = {p for row in quantised for p in row if p is not None}
        if len(colours) <= most:
            return quantised
        step *= 2


# ---------------------------------------------------------------- writers

def opaque(rows):
    """Flattened rows (None for a transparent pixel) as RGBA rows."""
    return [[(0, 0, 0, 0) if p is None else (*p, 255) for p in row] for row in rows]


def colour_count(rows):
    return len({p for row in rows for p in row if p is not None})


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------- the pictures


def icon_shapes():
    """On a 32 x 32 canvas."""
    white = hexc("#FFFFFF")
    cutlery = hexc("#FFF6EA")
    shapes = [
        RoundRect(0.5, 0.5, 31.5, 31.5, 6.5, hexc("#9E3412")),  # rim of the tile
        RoundRect(1.3, 1.3, 30.7, 30.7, 5.8, vertical("#F59A3C", "#D9561F", 1, 31)),
        # the plate: shadow, rim, well
        circle(16.6, 17.0, 8.9, hexc("#8E2F0E"), 0.35),
        circle(16.0, 16.0, 8.6, white),
        Ring(16.0, 16.0, 8.6, 8.0, hexc("#D8D3CC")),
        circle(16.0, 16.0, 5.6, vertical("#EDE8E1", "#FFFFFF", 10.4, 21.6)),
        Ring(16.0, 16.0, 5.8, 5.2, hexc("#CFC8BF")),
        # a sprig on the food
        circle(16.0, 16.0, 3.2, hexc("#E2A23B")),
        Ellipse(15.2, 15.0, 1.6, 0.9, hexc("#4E9A2E")),
        Ellipse(17.0, 15.4, 1.4, 0.8, hexc("#3E7F22")),
        # the fork on the left
        Stroke([(4.8, 15.5), (4.8, 27.0)], 1.7, cutlery),
        RoundRect(3.0, 11.5, 6.6, 16.4, 1.4, cutlery),
        Stroke([(3.5, 5.0), (3.5, 12.5)], 0.9, cutlery),
        Stroke([(4.8, 5.0), (4.8, 12.5)], 0.9, cutlery),
        Stroke([(6.1, 5.0), (6.1, 12.5)], 0.9, cutlery),
        # the knife on the right
        Stroke([(27.2, 17.0), (27.2, 27.0)], 1.8, cutlery),
        Polygon([(26.2, 17.6), (26.2, 8.0), (27.0, 5.0), (28.8, 7.4), (28.6, 17.6)], cutlery),
    ]
    return shapes


# The small launcher sizes, each laid out on its own pixel grid: the tile's rim, the fork's
# tines and the knife lie on whole pixels, and the plate keeps only what still shows.
SMALL_ICONS = {
    # size: tile corner radius, plate radius, first tine's column, tines, knife's column,
    #       top and bottom of the cutlery, the row under the tines
    16: dict(corner=3, plate=4.5, fork=2, tines=2, knife=12, top=3, bottom=13, neck=6),
    22: dict(corner=4, plate=6.0, fork=2, tines=3, knife=17, top=4, bottom=18, neck=8),
    24: dict(corner=4, plate=6.5, fork=2, tines=3, knife=19, top=4, bottom=20, neck=9),
}


def small_icon_shapes(size):
    """The icon redrawn for a size x size canvas of whole pixels."""
    p = SMALL_ICONS[size]
    cutlery = hexc("#FFF6EA")
    c = size / 2
    shapes = [
        RoundRect(0, 0, size, size, p["corner"], hexc("#9E3412")),
        RoundRect(1, 1, size - 1, size - 1, p["corner"] - 1, vertical("#F59A3C", "#D9561F", 1, size - 1)),
        circle(c + 0.5, c + 0.5, p["plate"], hexc("#8E2F0E"), 0.35),
        circle(c, c, p["plate"], hexc("#FFFFFF")),
        Ring(c, c, p["plate"], p["plate"] - 0.8, hexc("#D8D3CC")),
        circle(c, c, p["plate"] * 0.55, hexc("#E2A23B")),
    ]
    if size > 16:
        shapes.append(Ellipse(c - 0.5, c - 0.6, p["plate"] * 0.28, p["plate"] * 0.16, hexc("#4E9A2E")))
    x, top, bottom, neck = p["fork"], p["top"], p["bottom"], p["neck"]
    for k in range(p["tines"]):
        shapes.append(rect(x + 2 * k, top, x + 2 * k + 1, neck, cutlery))
    head_right = x + 2 * p["tines"] - 1
    shapes.append(rect(x, neck, head_right, neck + 1, cutlery))
    middle = (x + head_right) // 2
    shapes.append(rect(middle, neck + 1, middle + 1, bottom, cutlery))
    k = p["knife"]
    blade_end = (top + bottom) // 2 + 1
    shapes.append(Polygon([(k, blade_end), (k, top + 2), (k + 2, top), (k + 2, blade_end)], cutlery))
    shapes.append(rect(k + 1, blade_end, k + 2, bottom, cutlery))
    return shapes


def food_shapes():
    """On a 139 x 161 canvas: a red pot with its lid on, steam above it."""
    shapes = []
    shapes.append(rect(0, 0, 139, 161, vertical("#E4EDF4", "#C9D8E5", 0, 120)))
    # the table with a chequered cloth
    table_top = 121
    shapes.append(rect(0, table_top, 139, 161, hexc("#FFFFFF")))
    check = 11
    red = hexc("#D7453A")
    for row in range(5):
        for col in range(14):
            if (row + col) % 2 == 0:
                y0 = table_top + row * check
                shapes.append(rect(col * check - 3, y0, col * check - 3 + check, y0 + check, red, 0.85))
    shapes.append(rect(0, table_top, 139, table_top + 1.2, hexc("#9FB2C2")))

    # shadow under the pot
    shapes.append(Ellipse(70, 146, 54, 7.5, hexc("#3A2A28"), 0.35))
    # handles behind the body
    handle = hexc("#3C3C44")
    shapes.append(Stroke([(24, 92), (11, 92), (9, 100), (24, 103)], 5.5, handle))
    shapes.append(Stroke([(115, 92), (128, 92), (130, 100), (115, 103)], 5.5, handle))
    # body
    body = RoundRect(20, 84, 119, 147, 0, horizontal("#F06A55", "#A9201B", 26, 119), r_bottom=16)
    shapes.append(body)
    shapes.append(Clipped(Ellipse(42, 112, 9, 26, hexc("#FFB3A3"), 0.45), body))
    for cx, cy in [(56, 101), (84, 97), (101, 118), (69, 126), (36, 133), (94, 138), (48, 113)]:
        shapes.append(Clipped(circle(cx, cy, 3.2, hexc("#FFF4E8"), 0.9), body))
    # a band round the body and the rim
    shapes.append(rect(20, 90, 119, 92.5, hexc("#8E1814"), 0.55))
    shapes.append(Ellipse(69.5, 84, 51, 5.5, hexc("#7E1511")))
    # the lid: a dome over the rim, a highlight, the knob
    shapes.append(Ellipse(69.5, 84, 49, 19, horizontal("#EE5E4A", "#A31E1A", 30, 118), part="upper"))
    shapes.append(Ellipse(69.5, 84, 49, 3.2, hexc("#C1322A"), part="lower"))
    shapes.append(Stroke([(40, 77), (50, 71.5), (62, 68.5)], 3.2, hexc("#FFC0B2"), 0.7))
    shapes.append(RoundRect(64, 60, 75, 66.5, 2, hexc("#3C3C44")))
    shapes.append(Ellipse(69.5, 59.5, 9, 3.6, horizontal("#6A6A76", "#2E2E35", 61, 78)))

    # steam
    steam = hexc("#FFFFFF")
    shapes.append(Stroke(wave(52, 52, 16, 4.0, 1.2), 4.0, steam, 0.85))
    shapes.append(Stroke(wave(70, 50, 6, 4.5, 1.4), 4.5, steam, 0.9))
    shapes.append(Stroke(wave(88, 52, 20, 4.0, 1.1), 4.0, steam, 0.85))
    return shapes


def info_shapes():
    """On a 20 x 20 canvas."""
    white = hexc("#FFFFFF")
    return [
        circle(10, 10, 9.6, hexc("#174F9E")),
        circle(10, 10, 8.8, vertical("#5AA2EC", "#1C5FBE", 1.5, 18.5)),
        Ellipse(10, 6.0, 6.6, 4.2, white, 0.18),
        circle(10, 5.4, 1.55, white),
        RoundRect(8.6, 8.2, 11.4, 15.3, 0.6, white),
        rect(7.4, 8.2, 11.4, 9.4, white),
        rect(7.4, 14.2, 12.6, 15.3, white),
    ]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    backdrop = hexc("#EFEFEF")

    # The window pictures have no partial transparency, as the old desktops drew them.
    icon = limit_colours(flatten(render(icon_shapes(), 32, 32, (32, 32), 8), backdrop), 255)
    write_png(os.path.join(out, "icon.png"), opaque(icon))
    print("icon.png: 32 x 32, %d colours" % colour_count(icon))
    for size in SMALL_ICONS:
        write_png(os.path.join(out, "icon-%d.png" % size),
                  render(small_icon_shapes(size), size, size, (size, size), 8))
        print("icon-%d.png" % size)
    for size in (32, 48, 64, 128, 256):
        samples = 6 if size <= 64 else 3
        write_png(os.path.join(out, "icon-%d.png" % size),
                  render(icon_shapes(), 32, 32, (size, size), samples))
        print("icon-%d.png" % size)

    food = flatten(render(food_shapes(), 139, 161, (139, 161), 4), backdrop)
    write_png(os.path.join(out, "food.png"), opaque(food))
    print("food.png: 139 x 161, %d colours" % colour_count(food))

    info = flatten(render(info_shapes(), 20, 20, (20, 20), 8), backdrop)
    write_png(os.path.join(out, "info.png"), opaque(info))
    print("info.png: 20 x 20, %d colours" % colour_count(info))


if __name__ == "__main__":
    main()
