#!/usr/bin/env python3
"""Draws the product logo, assets/icons/desktop_logo.png.

The mark is a bold "V" drawn as a delivery route: a thick stroke that starts
at a round white origin at the upper left, comes down to a pointed foot, turns
and climbs to the upper right in the product teal, ending in a forward arrow.
A thin gap on the white side of the turn makes the route read as folding
forward. Transparent background; designed for the dark teal title bar
(0xFF002F32) at about 34 logical pixels high (white and teal both stand out
there; the white arm would vanish on a white background).

Python 3 standard library only: a small scanline polygon filler with
anti-aliasing (16 sub-scanlines per pixel, exact horizontal coverage), Porter-Duff
compositing in premultiplied floats, and a zlib PNG writer. The output is
deterministic, so rerunning the script reproduces the committed PNG byte for byte.

Usage (from the repository root):
    python3 tools/logo/make_logo.py                      # writes assets/icons/desktop_logo.png
    python3 tools/logo/make_logo.py OUT.png [SIZE]       # SIZE defaults to 256
"""

import math
import os
import struct
import sys
import zlib

TEAL = (0x00, 0xA8, 0x9D)  # product teal 0xFF00A89D
WHITE = (0xFF, 0xFF, 0xFF)

SUBSAMPLES = 16  # sub-scanlines per pixel row
# Mark geometry in abstract units (the result is scaled to fit the canvas).
SLOPE = 0.5  # horizontal run per unit of height of each arm
STROKE = 50.0  # route width
LEFT_LEN, RIGHT_LEN = 150.0, 140.0  # centre-line lengths of the two arms
HEAD, HEAD_LEN = 2.2, 1.1  # arrowhead half-width / half-stroke, length / half-width
GAP = 8.0  # width of the gap at the turn
ROUND_START = True  # round cap at the route's origin


# ---------------------------------------------------------------- geometry --

def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def mul(a, k):
    return (a[0] * k, a[1] * k)


def norm(a):
    length = math.hypot(a[0], a[1])
    return (a[0] / length, a[1] / length)


def perp(a):
    """Left-hand normal in y-down coordinates (rotates +x to -y)."""
    return (a[1], -a[0])


def at_y(p, d, y):
    """Point on the line p + t*d where the y coordinate equals y."""
    t = (y - p[1]) / d[1]
    return add(p, mul(d, t))


def signed_area(poly):
    s = 0.0
    for i, (x0, y0) in enumerate(poly):
        x1, y1 = poly[(i + 1) % len(poly)]
        s += x0 * y1 - x1 * y0
    return s / 2.0


def oriented(poly):
    """Same orientation for every polygon, so nonzero winding is a union."""
    return poly if signed_area(poly) > 0 else list(reversed(poly))


def line_cross(p, d, q, e):
    """Intersection of the lines p + t*d and q + u*e."""
    den = d[0] * e[1] - d[1] * e[0]
    t = ((q[0] - p[0]) * e[1] - (q[1] - p[1]) * e[0]) / den
    return add(p, mul(d, t))


def circle(c, r, segments=96):
    return [(c[0] + r * math.cos(2 * math.pi * i / segments),
             c[1] + r * math.sin(2 * math.pi * i / segments)) for i in range(segments)]


def mark_shapes():
    """The mark in abstract units (y down); returns (white_arm, gap, teal_route).

    The V is drawn as a bold route: a stroke with square ends that comes down
    from the upper left (white), turns sharply at the bottom (a mitred, pointed
    foot) and climbs to the upper right (teal), ending in an arrowhead. The
    two colours meet on the miter line through the foot; a thin band of the
    white arm along that line is erased so the route reads as folding forward.
    """
    half = STROKE / 2.0
    vertex = (0.0, 0.0)  # bottom of the centre line
    d_in = norm((SLOPE, 1.0))  # travel direction of the white (downward) arm
    d_out = norm((SLOPE, -1.0))  # travel direction of the teal (upward) arm
    start = sub(vertex, mul(d_in, LEFT_LEN))
    head_base = add(vertex, mul(d_out, RIGHT_LEN))

    n_in, n_out = perp(d_in), perp(d_out)  # both point to the V's outside
    # Miter: offset lines of the two arms meet on the vertical through vertex.
    outer = line_cross(add(start, mul(n_in, -half)), d_in,
                       add(head_base, mul(n_out, -half)), d_out)
    inner = line_cross(add(start, mul(n_in, half)), d_in,
                       add(head_base, mul(n_out, half)), d_out)
    if outer[1] < inner[1]:
        outer, inner = inner, outer  # outer is the pointed foot (larger y)

    white_arm = [[add(start, mul(n_in, -half)), add(start, mul(n_in, half)), inner, outer]]
    if ROUND_START:  # the route's origin: a round cap
        white_arm.append(circle(start, half))

    head_half = half * HEAD
    tip = add(head_base, mul(d_out, head_half * HEAD_LEN))
    overlap = mul(d_out, 1.0)  # let the shaft run under the head: no seam
    teal_route = [
        [outer, inner, add(add(head_base, mul(n_out, half)), overlap),
         add(add(head_base, mul(n_out, -half)), overlap)],
        [add(head_base, mul(n_out, head_half)), tip, add(head_base, mul(n_out, -head_half))],
    ]

    # Gap: a band on the white side of the miter line.
    ext = (0.0, STROKE)  # run the band past both ends of the miter line
    g = (-GAP, 0.0)
    gap = [add(outer, ext), sub(inner, ext), add(sub(inner, ext), g), add(add(outer, ext), g)]
    return white_arm, gap, teal_route


def fit(shape_lists, size, margin_frac=0.04):
    """Scales and centres all polygons into a size x size canvas."""
    # The gap polygon is an eraser and may stick out; fit on painted shapes.
    painted = [p for poly in shape_lists[0] + shape_lists[2] for p in poly]
    xs = [p[0] for p in painted]
    ys = [p[1] for p in painted]
    w, h = max(xs) - min(xs), max(ys) - min(ys)
    avail = size * (1.0 - 2.0 * margin_frac)
    k = avail / max(w, h)
    ox = (size - w * k) / 2.0 - min(xs) * k
    oy = (size - h * k) / 2.0 - min(ys) * k
    return [[[(x * k + ox, y * k + oy) for x, y in poly] for poly in shapes]
            for shapes in shape_lists]


# ------------------------------------------------------------ rasteriser --

def coverage(polys, width, height):
    """Anti-aliased coverage (0..1 floats, row-major) of a union of polygons."""
    edges = []
    for poly in polys:
        poly = oriented(poly)
        for i, (x0, y0) in enumerate(poly):
            x1, y1 = poly[(i + 1) % len(poly)]
            if y0 == y1:
                continue
            winding = 1 if y1 > y0 else -1
            if y0 > y1:
                x0, y0, x1, y1 = x1, y1, x0, y0
            edges.append((y0, y1, x0, (x1 - x0) / (y1 - y0), winding))

    cov = [0.0] * (width * height)
    weight = 1.0 / SUBSAMPLES
    for row in range(height):
        base = row * width
        for k in range(SUBSAMPLES):
            sy = row + (k + 0.5) / SUBSAMPLES
            xs = [(x0 + (sy - y0) * dxdy, w)
                  for (y0, y1, x0, dxdy, w) in edges if y0 <= sy < y1]
            if not xs:
                continue
            xs.sort()
            wind = 0
            start = 0.0
            for x, w in xs:
                if wind == 0:
                    start = x
                wind += w
                if wind == 0:
                    add_span(cov, base, width, start, x, weight)
    return [min(c, 1.0) for c in cov]


def add_span(cov, base, width, xa, xb, weight):
    xa = max(xa, 0.0)
    xb = min(xb, float(width))
    if xb <= xa:
        return
    ia, ib = int(xa), min(int(xb), width - 1)
    if ia == ib:
        cov[base + ia] += (xb - xa) * weight
        return
    cov[base + ia] += (ia + 1 - xa) * weight
    for ix in range(ia + 1, ib):
        cov[base + ix] += weight
    cov[base + ib] += (xb - ib) * weight


# ------------------------------------------------------------ compositing --

class Canvas:
    """Premultiplied RGBA floats in 0..1."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def paint(self, cov, rgb):
        r, g, b = (c / 255.0 for c in rgb)
        for p, a in zip(self.px, cov):
            if a <= 0.0:
                continue
            inv = 1.0 - a
            p[0] = r * a + p[0] * inv
            p[1] = g * a + p[1] * inv
            p[2] = b * a + p[2] * inv
            p[3] = a + p[3] * inv

    def erase(self, cov):
        for p, a in zip(self.px, cov):
            if a <= 0.0:
                continue
            inv = 1.0 - a
            p[0] *= inv
            p[1] *= inv
            p[2] *= inv
            p[3] *= inv

    def png_bytes(self):
        raw = bytearray()
        for row in range(self.height):
            raw.append(0)  # filter: none
            for r, g, b, a in self.px[row * self.width:(row + 1) * self.width]:
                if a <= 0.0:
                    raw += b"\0\0\0\0"
                    continue
                raw += bytes((round(min(r / a, 1.0) * 255), round(min(g / a, 1.0) * 255),
                              round(min(b / a, 1.0) * 255), round(a * 255)))

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        ihdr = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def render(size):
    white, gap, route = mark_shapes()
    white_arm, gap, teal_route = fit([white, [gap], route], size)
    canvas = Canvas(size, size)
    canvas.paint(coverage(white_arm, size, size), WHITE)
    canvas.erase(coverage(gap, size, size))
    canvas.paint(coverage(teal_route, size, size), TEAL)
    return canvas.png_bytes()


def main(argv):
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    out = argv[1] if len(argv) > 1 else os.path.join(root, "assets", "icons", "desktop_logo.png")
    size = int(argv[2]) if len(argv) > 2 else 256
    data = render(size)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(data)
    print(f"wrote {out} ({size}x{size}, {len(data)} bytes)")


if __name__ == "__main__":
    main(sys.argv)
