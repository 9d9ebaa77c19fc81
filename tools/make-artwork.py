#!/usr/bin/env python3
"""Makes Tavolin's delivered sounds and pictures and the artwork of the kiosk bar.

Everything is drawn procedurally, so running the script again writes the same
bytes. Only the Python 3 standard library is needed, except for the animated
happy-hour picture, which is assembled with ImageMagick's `convert` when a
real ImageMagick is on the PATH (otherwise the committed file is left as it is).

Usage: python3 tools/make-artwork.py [OUTPUT_ROOT]
OUTPUT_ROOT defaults to the repository root; files go to dist/ and art/ in it.

Files written:
  dist/SO/s7.wav, dist/SO/s1.wav                       sounds (16-bit PCM, 44100 Hz, mono)
  dist/fondos/fondo.bmp                                background screen (24-bit BMP)
  dist/botons/botonsAplicacions/Aplicacions.bmp        default application button picture
  dist/botons/botonsAplicacions/Aplicacions32.bmp      quick-access button picture
  dist/botons/botonsFavoritos/Favoritos.bmp            default favourite button picture
  dist/fondos/logotipo.png                             the delivered operator's logo
  dist/botons/*/*.bmp                                  pictures of the menus' fixed and delivered entries
  art/*.png, art/happyhour.gif, art/art.qrc            artwork compiled into the program
                                                       (arrow.png and showexit.png: the idle presentation's)
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
import zlib
from array import array

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# ---------------------------------------------------------------------------
# small helpers


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def rgb(hexstr, alpha=1.0):
    """'#rrggbb' -> (r, g, b, a) with components in 0..1."""
    h = hexstr.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, alpha)


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def with_alpha(c, a):
    return (c[0], c[1], c[2], a)


def ramp(stops, t):
    """Colour at t in a list of (position, colour) stops sorted by position."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return lerp(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 0.0)
    return stops[-1][1]


def linear(x0, y0, x1, y1, stops):
    """Paint: linear gradient from (x0, y0) to (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    n = dx * dx + dy * dy

    def paint(x, y):
        return ramp(stops, clamp(((x - x0) * dx + (y - y0) * dy) / n))

    return paint


def radial(cx, cy, r, stops):
    def paint(x, y):
        return ramp(stops, clamp(math.hypot(x - cx, y - cy) / r))

    return paint


# ---------------------------------------------------------------------------
# signed distance functions (negative inside, in pixels)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def rbox(x0, y0, x1, y1, r):
    """Rounded rectangle covering x0..x1, y0..y1 (pixel edges)."""
    cx, cy, hw, hh = (x0 + x1) / 2.0, (y0 + y1) / 2.0, (x1 - x0) / 2.0, (y1 - y0) / 2.0

    def f(x, y):
        qx = abs(x - cx) - hw + r
        qy = abs(y - cy) - hh + r
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r

    return f


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    n = dx * dx + dy * dy
    t = 0.0 if n == 0 else clamp(((px - ax) * dx + (py - ay) * dy) / n)
    return math.hypot(px - ax - dx * t, py - ay - dy * t)


def strokes(polylines, width):
    """Round-capped strokes along polylines (lists of points)."""
    segs = []
    for pl in polylines:
        if len(pl) == 1:
            segs.append((pl[0][0], pl[0][1], pl[0][0], pl[0][1]))
        for a, b in zip(pl, pl[1:]):
            segs.append((a[0], a[1], b[0], b[1]))
    hw = width / 2.0

    def f(x, y):
        return min(seg_dist(x, y, *s) for s in segs) - hw

    return f


def polygon(pts):
    """Exact signed distance to a simple polygon."""
    n = len(pts)

    def f(x, y):
        d = float("inf")
        inside = False
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[i - 1]
            d = min(d, seg_dist(x, y, ax, ay, bx, by))
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
        return -d if inside else d

    return f


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def intersect(*fs):
    return lambda x, y: max(f(x, y) for f in fs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def grow(f, r):
    return lambda x, y: f(x, y) - r


def outline(f, width):
    return lambda x, y: abs(f(x, y)) - width / 2.0


def arc_points(cx, cy, rx, ry, a0, a1, steps=None):
    """Points along an elliptic arc; angles in degrees, screen orientation (y down)."""
    if steps is None:
        steps = max(8, int(abs(a1 - a0) / 6))
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return pts


def quad_points(p0, p1, p2, steps=10):
    pts = []
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        pts.append((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                    u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))
    return pts


# ---------------------------------------------------------------------------
# canvas


class Canvas:
    """RGBA picture with straight alpha, components 0..1."""

    def __init__(self, w, h, bg=(0.0, 0.0, 0.0, 0.0)):
        self.w, self.h = w, h
        n = w * h
        self.r = array("d", [bg[0]]) * n
        self.g = array("d", [bg[1]]) * n
        self.b = array("d", [bg[2]]) * n
        self.a = array("d", [bg[3]]) * n

    def blend(self, i, c, cov):
        sa = c[3] * cov
        if sa <= 0.0:
            return
        da = self.a[i]
        oa = sa + da * (1.0 - sa)
        k = da * (1.0 - sa)
        self.r[i] = (c[0] * sa + self.r[i] * k) / oa
        self.g[i] = (c[1] * sa + self.g[i] * k) / oa
        self.b[i] = (c[2] * sa + self.b[i] * k) / oa
        self.a[i] = oa

    def fill(self, paint):
        """Paint every pixel (paint is a colour or a function of x, y)."""
        self.draw(lambda x, y: -1.0, paint)

    def draw(self, sdf, paint, opacity=1.0, box=None):
        """Anti-aliased shape: coverage from the signed distance at the pixel centre."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        call = callable(paint)
        for y in range(y0, y1):
            py = y + 0.5
            for x in range(x0, x1):
                px = x + 0.5
                cov = 0.5 - sdf(px, py)
                if cov <= 0.0:
                    continue
                if cov > 1.0:
                    cov = 1.0
                c = paint(px, py) if call else paint
                self.blend(y * self.w + x, c, cov * opacity)

    def rgba_bytes(self):
        out = bytearray()
        for i in range(self.w * self.h):
            out += bytes((to8(self.r[i]), to8(self.g[i]), to8(self.b[i]), to8(self.a[i])))
        return out

    def over(self, bg):
        """Flattens onto an opaque background colour; returns RGB rows top-down."""
        rows = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                i = y * self.w + x
                a = self.a[i]
                row.append((self.r[i] * a + bg[0] * (1 - a),
                            self.g[i] * a + bg[1] * (1 - a),
                            self.b[i] * a + bg[2] * (1 - a)))
            rows.append(row)
        return rows


def to8(v):
    return int(clamp(v) * 255.0 + 0.5)


# ---------------------------------------------------------------------------
# file writers


def ensure_dir(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)


def write_png(path, canvas):
    """8-bit RGBA PNG, adaptive row filters, no time or text chunks."""
    w, h = canvas.w, canvas.h
    data = canvas.rgba_bytes()
    stride = w * 4
    raw = bytearray()
    prev = bytearray(stride)
    for y in range(h):
        row = data[y * stride:(y + 1) * stride]
        best = None
        for ftype in range(5):
            f = png_filter(ftype, row, prev)
            score = sum(v if v < 128 else 256 - v for v in f)
            if best is None or score < best[0]:
                best = (score, ftype, f)
        raw.append(best[1])
        raw += best[2]
        prev = row

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    ensure_dir(path)
    with open(path, "wb") as fh:
        fh.write(png)


def png_filter(ftype, row, prev):
    bpp = 4
    out = bytearray(len(row))
    for i in range(len(row)):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if ftype == 0:
            p = 0
        elif ftype == 1:
            p = a
        elif ftype == 2:
            p = b
        elif ftype == 3:
            p = (a + b) >> 1
        else:
            pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
            p = a if pa <= pb and pa <= pc else b if pb <= pc else c
        out[i] = (row[i] - p) & 0xFF
    return out


def write_bmp(path, width, height, pixel):
    """24-bit uncompressed BMP; pixel(x, y) returns (r, g, b) bytes 0..255, y top-down."""
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - width * 3)
        body += row
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(body), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    ensure_dir(path)
    with open(path, "wb") as fh:
        fh.write(header + info + body)


def write_canvas_bmp(path, canvas, bg):
    rows = canvas.over(bg)
    write_bmp(path, canvas.w, canvas.h, lambda x, y: tuple(to8(v) for v in rows[y][x]))


def write_wav(path, samples, rate=44100):
    """16-bit mono PCM; samples are floats in -1..1."""
    frames = bytearray()
    for s in samples:
        frames += struct.pack("<h", int(round(clamp(s, -1.0, 1.0) * 32767.0)))
    ensure_dir(path)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


# ---------------------------------------------------------------------------
# sounds

RATE = 44100


def bell_note(freq, start, length, decay, total, out, level=1.0, partials=None):
    """Adds a soft bell-like note to out: smooth attack, exponential decay, clean end."""
    if partials is None:
        partials = [(1.0, 1.0, 1.0), (2.0, 0.32, 1.8), (3.0, 0.12, 2.6), (4.16, 0.05, 3.4)]
    attack = 0.006
    release = 0.03
    n0 = int(start * RATE)
    n = int(length * RATE)
    for k in range(n):
        i = n0 + k
        if i >= total:
            break
        t = k / RATE
        env = 0.5 - 0.5 * math.cos(math.pi * t / attack) if t < attack else 1.0
        if t > length - release:
            env *= 0.5 + 0.5 * math.cos(math.pi * (t - (length - release)) / release)
        v = 0.0
        for mult, amp, dfast in partials:
            v += amp * math.exp(-t * dfast / decay) * math.sin(2.0 * math.pi * freq * mult * t)
        out[i] += level * env * v


def normalise(samples, peak):
    m = max(abs(s) for s in samples)
    return [s * peak / m for s in samples]


def make_coin_chime(path):
    """Two bright rising notes (B5, E6): 'ding-ding'."""
    total = int(0.52 * RATE)
    out = [0.0] * total
    bell_note(987.77, 0.000, 0.20, 0.16, total, out, 0.85)
    bell_note(1318.51, 0.120, 0.40, 0.20, total, out, 1.0)
    write_wav(path, normalise(out, 0.70))


def make_time_warning(path):
    """Three friendly descending notes (A5, F#5, D5), marimba-like."""
    total = int(0.90 * RATE)
    out = [0.0] * total
    warm = [(1.0, 1.0, 1.0), (2.0, 0.22, 2.2), (3.0, 0.10, 3.0), (4.0, 0.04, 4.0)]
    bell_note(880.00, 0.00, 0.32, 0.30, total, out, 1.0, warm)
    bell_note(739.99, 0.26, 0.32, 0.30, total, out, 1.0, warm)
    bell_note(587.33, 0.52, 0.38, 0.34, total, out, 1.05, warm)
    write_wav(path, normalise(out, 0.72))


# ---------------------------------------------------------------------------
# glyphs drawn as strokes (no font files needed)


def question_mark(cx, cy, size):
    """Polylines of a '?' centred at (cx, cy), about size pixels high; the dot separately."""
    s = size

    def P(u, v):
        return (cx + u * s, cy + v * s)

    hook = [P(u, v) for (u, v) in
            [((p[0] - cx) / s, (p[1] - cy) / s) for p in arc_points(cx, cy - 0.2 * s, 0.2 * s, 0.2 * s, 190, 390)]]
    tail = quad_points(hook[-1], P(0.0, -0.03), P(0.0, 0.1), 8)
    stem = [P(0.0, 0.1), P(0.0, 0.15)]
    return [hook + tail[1:], stem], P(0.0, 0.37)


def tavolin_polylines(cap):
    """'Tavolin' in a simple rounded stroke lettering; baseline at v = 0, text along +u.

    Returns (list of polylines, dots [(u, v)], total advance)."""
    xh = 0.70 * cap
    lines, dots = [], []
    u = 0.0
    gap = 0.22 * cap

    def add(pl):
        lines.append([(u + a, b) for (a, b) in pl])

    # T
    add([(0.0, -cap), (0.62 * cap, -cap)])
    add([(0.31 * cap, -cap), (0.31 * cap, 0.0)])
    u += 0.62 * cap + gap * 0.6
    # a (single storey)
    add(arc_points(0.25 * cap, -xh / 2, 0.25 * cap, xh / 2, 0, 360, 40))
    add([(0.5 * cap, -xh), (0.5 * cap, 0.0)])
    u += 0.5 * cap + gap
    # v
    add([(0.0, -xh), (0.26 * cap, 0.0), (0.52 * cap, -xh)])
    u += 0.52 * cap + gap
    # o
    add(arc_points(0.27 * cap, -xh / 2, 0.27 * cap, xh / 2, 0, 360, 40))
    u += 0.54 * cap + gap
    # l
    add([(0.0, -1.04 * cap), (0.0, 0.0)])
    u += gap
    # i
    add([(0.0, -xh), (0.0, 0.0)])
    dots.append((u, -0.98 * cap))
    u += gap
    # n
    add([(0.0, -xh), (0.0, 0.0)])
    add([(0.0, -0.42 * cap)] + arc_points(0.24 * cap, -0.44 * cap, 0.24 * cap, 0.26 * cap, 180, 360, 20)
        + [(0.48 * cap, 0.0)])
    u += 0.48 * cap
    return lines, dots, u


# ---------------------------------------------------------------------------
# bar artwork


def gloss(c, y, h, top_light=0.16):
    """Darkens towards the bottom and adds a soft highlight in the upper half."""
    t = y / h
    k = top_light * (1.0 - smoothstep(0.0, 0.55, t)) - 0.10 * smoothstep(0.5, 1.0, t)
    return (clamp(c[0] + k), clamp(c[1] + k), clamp(c[2] + k), c[3])


def make_bar(path):
    w, h = 1024, 26
    c = Canvas(w, h)
    stops = [(0.0, rgb("#46597a")), (0.10, rgb("#34445f")), (0.50, rgb("#1f2a3d")),
             (0.52, rgb("#172031")), (1.0, rgb("#0e141f"))]
    for y in range(h):
        t = (y + 0.5) / h
        base = ramp(stops, t)
        for x in range(w):
            # a faint horizontal sheen, lighter towards the left
            k = 0.03 * (1.0 - x / w)
            col = (clamp(base[0] + k), clamp(base[1] + k), clamp(base[2] + k * 1.3), 1.0)
            c.blend(y * w + x, col, 1.0)
    # crisp highlight line on top, dark line under it
    c.draw(lambda x, y: -1 if y < 1 else 1, rgb("#8fa6c8", 0.85))
    c.draw(lambda x, y: -1 if 1 <= y < 2 else 1, rgb("#5d739a", 0.5))
    write_png(path, c)


def make_start(path):
    c = Canvas(20, 20)
    disc = circle(10, 10, 9.2)
    c.draw(grow(disc, 0.7), rgb("#0a2a44"))
    c.draw(disc, linear(4, 2, 14, 19, [(0.0, rgb("#4fe0d2")), (0.5, rgb("#19a3b8")), (1.0, rgb("#145d9e"))]))
    c.draw(intersect(disc, circle(10, 4.5, 8.0)), rgb("#ffffff", 0.22))
    t = strokes([[(5.6, 6.2), (14.4, 6.2)], [(10.0, 6.2), (10.0, 15.0)]], 2.7)
    c.draw(grow(t, 0.6), rgb("#0b3a5c", 0.45))
    c.draw(t, rgb("#ffffff"))
    write_png(path, c)


def blue_help_disc(c, cx, cy, r, qsize, qwidth):
    disc = circle(cx, cy, r)
    c.draw(grow(disc, 0.8), rgb("#0a3a7a"))
    c.draw(disc, linear(cx - r * 0.4, cy - r, cx + r * 0.4, cy + r,
                        [(0.0, rgb("#6cbcff")), (0.45, rgb("#2a86e8")), (1.0, rgb("#0d4fae"))]))
    c.draw(intersect(disc, circle(cx, cy - r * 0.55, r * 0.85)), rgb("#ffffff", 0.25))
    lines, dot = question_mark(cx, cy + 0.02 * qsize, qsize)
    q = strokes(lines, qwidth)
    c.draw(grow(q, 0.6), rgb("#06306a", 0.45))
    c.draw(q, rgb("#ffffff"))
    d = circle(dot[0], dot[1], qwidth * 0.66)
    c.draw(grow(d, 0.6), rgb("#06306a", 0.45))
    c.draw(d, rgb("#ffffff"))


def make_help(path):
    c = Canvas(24, 24)
    blue_help_disc(c, 12, 12, 10.6, 15.0, 2.7)
    write_png(path, c)


def make_folder(path):
    c = Canvas(24, 24)
    back = union(rbox(2, 5, 22, 20.5, 1.5), rbox(2, 3.5, 10.5, 7, 1.3))
    c.draw(grow(back, 0.7), rgb("#8a5a08"))
    c.draw(back, linear(0, 3, 0, 20, [(0.0, rgb("#f0b43a")), (1.0, rgb("#c98614"))]))
    paper = rbox(4, 6.5, 20, 14, 0.8)
    c.draw(paper, rgb("#fbfbf6"))
    front = polygon([(2.0, 9.0), (22.0, 9.0), (22.0, 20.5), (2.0, 20.5)])
    front = intersect(rbox(1.2, 9, 22.8, 20.5, 1.5), front)
    c.draw(grow(front, 0.7), rgb("#8a5a08"))
    c.draw(front, linear(0, 9, 0, 20.5, [(0.0, rgb("#ffe98a")), (0.5, rgb("#ffd24a")), (1.0, rgb("#f0ae22"))]))
    c.draw(lambda x, y: max(front(x, y), abs(y - 10.0) - 0.5), rgb("#fff7cf", 0.9))
    write_png(path, c)


def make_browser(path):
    c = Canvas(24, 24)
    cx, cy, r = 12.0, 12.0, 10.3
    disc = circle(cx, cy, r)
    c.draw(grow(disc, 0.8), rgb("#0a3a6e"))
    c.draw(disc, radial(cx - 3.5, cy - 4.0, 15.0,
                        [(0.0, rgb("#9fe0ff")), (0.35, rgb("#3fa3ea")), (1.0, rgb("#0f4f9a"))]))
    # land masses: two soft green blobs clipped to the globe
    land = union(circle(8.2, 9.0, 3.6), circle(10.5, 7.0, 2.4), circle(15.5, 15.5, 3.2), circle(17.5, 12.8, 2.0))
    c.draw(intersect(disc, land), linear(0, 3, 0, 21, [(0.0, rgb("#8fe07a")), (1.0, rgb("#2f9a3e"))]), 0.85)
    grid = [
        [(cx - r, cy), (cx + r, cy)],
        [(cx, cy - r), (cx, cy + r)],
        arc_points(cx, cy, 4.8, r, 0, 360, 40),
        [(cx - 8.6, cy - 5.3), (cx + 8.6, cy - 5.3)],
        [(cx - 8.6, cy + 5.3), (cx + 8.6, cy + 5.3)],
    ]
    c.draw(intersect(grow(disc, -0.3), strokes(grid, 0.9)), rgb("#ffffff", 0.6))
    c.draw(intersect(disc, circle(cx - 2.5, cy - 5.5, 6.5)), rgb("#ffffff", 0.22))
    write_png(path, c)


def make_volume(path):
    c = Canvas(25, 24)
    body = polygon([(2.5, 9.0), (7.0, 9.0), (12.5, 4.0), (12.5, 20.0), (7.0, 15.0), (2.5, 15.0)])
    body = grow(body, 0.4)
    c.draw(grow(body, 0.8), rgb("#1e2834"))
    c.draw(body, linear(0, 4, 0, 20, [(0.0, rgb("#ffffff")), (0.6, rgb("#d7dee6")), (1.0, rgb("#a9b5c2"))]))
    waves = [arc_points(12.0, 12.0, r, r, -45, 45, 16) for r in (4.6, 8.0, 11.4)]
    w = strokes(waves, 1.7)
    c.draw(grow(w, 0.7), rgb("#16324f", 0.8))
    c.draw(w, linear(0, 2, 0, 22, [(0.0, rgb("#e9f6ff")), (1.0, rgb("#9fd4ff"))]))
    write_png(path, c)


def make_clockpanel(path):
    w, h = 164, 26
    split = 116.0
    c = Canvas(w, h)
    panel = rbox(1, 1, w - 1, h - 1, 5)
    c.draw(grow(panel, 1.0), rgb("#080c14", 0.85))
    light = linear(0, 1, 0, h - 1, [(0.0, rgb("#ffffff")), (0.45, rgb("#e9eff6")), (0.55, rgb("#dde6f0")),
                                    (1.0, rgb("#c3cfdd"))])
    dark = linear(0, 1, 0, h - 1, [(0.0, rgb("#5c97dc")), (0.45, rgb("#2f6db6")), (0.55, rgb("#245ea4")),
                                   (1.0, rgb("#173f73"))])

    def paint(x, y):
        t = smoothstep(split - 3.0, split + 3.0, x)
        return lerp(light(x, y), dark(x, y), t)

    c.draw(panel, paint)
    # thin separator and a soft inner highlight along the top edge
    c.draw(lambda x, y: max(panel(x, y) + 1.0, abs(x - split) - 0.5), rgb("#0e2a4d", 0.35))
    c.draw(lambda x, y: max(panel(x, y) + 0.6, abs(y - 2.5) - 0.5), rgb("#ffffff", 0.45))
    write_png(path, c)


def make_menuside(path):
    w, h = 30, 160
    c = Canvas(w, h)
    c.fill(linear(0, 0, 0, h, [(0.0, rgb("#0b2350")), (0.55, rgb("#124d86")), (1.0, rgb("#14908f"))]))
    # light sheen along the right edge, darker line at the left
    c.draw(lambda x, y: -1 if x > w - 1 else 1, rgb("#ffffff", 0.25))
    c.draw(lambda x, y: -1 if x < 1 else 1, rgb("#000000", 0.25))
    cap = 17.0
    lines, dots, adv = tavolin_polylines(cap)
    base_x = 22.5                 # baseline (letters rise towards the left)
    start_y = h - 8.0             # text reads upwards from here
    glyph = strokes(lines, 2.6)
    dot_f = union(*[circle(u, v, 1.7) for (u, v) in dots])

    def text(x, y):
        u, v = start_y - y, x - base_x
        return min(glyph(u, v), dot_f(u, v))

    shadow = lambda x, y: text(x - 0.8, y - 0.8)
    c.draw(grow(shadow, 0.3), rgb("#04111f", 0.55), box=(0, start_y - adv - 6, w, h))
    c.draw(text, rgb("#ffffff"), box=(0, start_y - adv - 6, w, h))
    write_png(path, c)


# ---------------------------------------------------------------------------
# flags


def supersample_canvas(w, h, colour_at, n=4):
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            acc = [0.0, 0.0, 0.0]
            for j in range(n):
                for i in range(n):
                    col = colour_at(x + (i + 0.5) / n, y + (j + 0.5) / n)
                    acc[0] += col[0]
                    acc[1] += col[1]
                    acc[2] += col[2]
            k = n * n
            c.blend(y * w + x, (acc[0] / k, acc[1] / k, acc[2] / k, 1.0), 1.0)
    return c


def finish_flag(c):
    """A light gloss and a subtle darker border so that white parts stay visible."""
    w, h = c.w, c.h
    c.draw(lambda x, y: -1.0 if y < h * 0.45 else 1.0,
           lambda x, y: rgb("#ffffff", 0.16 * (1.0 - y / (h * 0.45))))
    c.draw(lambda x, y: -1.0 if (x < 1 or y < 1 or x > w - 1 or y > h - 1) else 1.0, rgb("#1a1a1a", 0.45))
    return c


def make_flags(folder, scale=1, suffix=""):
    """The five flags, 24 by 16 (the background menu's are drawn at twice that size)."""
    w, h = 24, 16

    def out(name, colour_at, n=4):
        def scaled(x, y):
            return colour_at(x / scale, y / scale)

        write_png(os.path.join(folder, name + suffix + ".png"),
                  finish_flag(supersample_canvas(w * scale, h * scale, scaled, n)))

    red, yellow = rgb("#c60b1e"), rgb("#ffc400")
    out("flag_esp", lambda x, y: yellow if 4 <= y < 12 else red)

    black, dred, gold = rgb("#000000"), rgb("#dd0000"), rgb("#ffce00")
    out("flag_ale", lambda x, y: black if y < h / 3 else dred if y < 2 * h / 3 else gold)

    blue, white, fred = rgb("#002395"), rgb("#ffffff"), rgb("#ed2939")
    out("flag_fra", lambda x, y: blue if x < 8 else white if x < 16 else fred)

    ublue, ured = rgb("#012169"), rgb("#c8102e")

    def uk(x, y):
        cx, cy = w / 2.0, h / 2.0
        # diagonals measured perpendicular to the corner-to-corner lines
        n = math.hypot(w, h)
        d1 = ((x - cx) * h - (y - cy) * w) / n
        d2 = ((x - cx) * h + (y - cy) * w) / n
        if abs(x - cx) < 1.5 or abs(y - cy) < 1.5:
            return ured
        if abs(x - cx) < 3.0 or abs(y - cy) < 3.0:
            return white
        # red saltire stripes sit off-centre, counter-changed
        left = x < cx
        if abs(d1) < 1.8 or abs(d2) < 1.8:
            # the red stripes are offset in a pinwheel: below the diagonal in the upper hoist
            red_side = (abs(d1) < 1.8 and 0.0 < (-d1 if left else d1) < 1.0) or \
                       (abs(d2) < 1.8 and 0.0 < (d2 if left else -d2) < 1.0)
            return ured if red_side else white
        return ublue

    out("flag_ang", uk, 5)

    green, pred, pyellow = rgb("#046a38"), rgb("#da291c"), rgb("#ffe135")

    def por(x, y):
        split = w * 0.4
        cx, cy = split, h / 2.0
        d = math.hypot(x - cx, y - cy)
        if abs(x - cx) < 1.6 and -1.8 < y - cy < 1.6:
            return rgb("#ffffff") if abs(x - cx) < 0.9 and -1.1 < y - cy < 0.9 else pred
        if d < 4.2:
            return pyellow if d > 2.7 or abs((y - cy) * 1.6) < 0.5 else rgb("#f2b705")
        return green if x < split else pred

    out("flag_por", por, 5)


# ---------------------------------------------------------------------------
# console pictures


def make_consolehelp(path):
    c = Canvas(32, 32)
    blue_help_disc(c, 16, 16, 14.2, 20.0, 3.6)
    write_png(path, c)


def make_restart(path):
    c = Canvas(32, 32)
    cx, cy, r = 16.0, 16.5, 9.5
    a0, a1 = -55.0, 235.0
    arc = strokes([arc_points(cx, cy, r, r, a0, a1, 48)], 4.2)
    t = math.radians(a0)
    ex, ey = cx + r * math.cos(t), cy + r * math.sin(t)
    tx, ty = math.sin(t), -math.cos(t)           # direction of travel at the start (anticlockwise)
    rx, ry = math.cos(t), math.sin(t)            # outward radial direction
    head = polygon([(ex + tx * 7.0, ey + ty * 7.0),
                    (ex + rx * 6.0 - tx * 0.5, ey + ry * 6.0 - ty * 0.5),
                    (ex - rx * 6.0 - tx * 0.5, ey - ry * 6.0 - ty * 0.5)])
    shape = union(arc, head)
    c.draw(grow(shape, 1.0), rgb("#5a0008"))
    c.draw(shape, linear(8, 4, 24, 28, [(0.0, rgb("#ff7a6e")), (0.5, rgb("#e1261c")), (1.0, rgb("#a30d0d"))]))
    c.draw(intersect(strokes([arc_points(cx, cy, r - 0.9, r - 0.9, 200, 300, 16)], 1.0), shape),
           rgb("#ffffff", 0.35))
    write_png(path, c)


def make_exit(path):
    c = Canvas(32, 32)
    # door frame
    frame = rbox(5, 3, 21, 29, 1.2)
    c.draw(grow(frame, 0.8), rgb("#2b1a0c"))
    c.draw(frame, rgb("#4a3423"))
    c.draw(rbox(7, 5, 19, 29, 0.5), rgb("#1a120a"))
    # open door leaf, swung towards the viewer
    leaf = polygon([(7.0, 5.0), (15.5, 7.0), (15.5, 30.0), (7.0, 29.0)])
    c.draw(grow(leaf, 0.7), rgb("#3a220e"))
    c.draw(leaf, linear(7, 0, 16, 0, [(0.0, rgb("#e3a45c")), (1.0, rgb("#b06a2a"))]))
    c.draw(circle(13.6, 18.5, 1.1), rgb("#ffe07a"))
    # arrow leaving through the door
    shaft = strokes([[(17.0, 17.0), (24.0, 17.0)]], 3.4)
    head = polygon([(29.6, 17.0), (22.6, 11.0), (22.6, 23.0)])
    arrow = union(shaft, head)
    c.draw(grow(arrow, 0.9), rgb("#0d4a1a"))
    c.draw(arrow, linear(0, 11, 0, 23, [(0.0, rgb("#8df08a")), (1.0, rgb("#23a33a"))]))
    write_png(path, c)


def make_arrow(path):
    """The picture show's start arrow: a green disc with a white arrow pointing right."""
    c = Canvas(48, 48)
    disc = circle(24, 24, 21.5)
    c.draw(grow(disc, 1.0), rgb("#0d3a16"))
    c.draw(disc, linear(10, 4, 34, 46, [(0.0, rgb("#8df08a")), (0.55, rgb("#2fb44a")), (1.0, rgb("#17792c"))]))
    c.draw(intersect(disc, circle(24, 11, 18.0)), rgb("#ffffff", 0.22))
    shaft = strokes([[(12.5, 24.0), (26.0, 24.0)]], 7.0)
    head = polygon([(37.5, 24.0), (24.0, 12.0), (24.0, 36.0)])
    arrow = union(shaft, head)
    c.draw(grow(arrow, 1.0), rgb("#0b4a1a", 0.5))
    c.draw(arrow, rgb("#ffffff"))
    write_png(path, c)


def make_show_exit(path):
    """The slide show's exit button, 104 x 39: a red plate with a white cross."""
    w, h = 104, 39
    c = Canvas(w, h)
    plate = rbox(1, 1, w - 1, h - 1, 7)
    c.draw(grow(plate, 1.0), rgb("#3a0a0a"))
    c.draw(plate, linear(0, 1, 0, h - 1, [(0.0, rgb("#f26b5b")), (0.5, rgb("#d23a2a")), (1.0, rgb("#9e1f16"))]))
    c.draw(intersect(plate, rbox(1, 1, w - 1, h * 0.45, 7)), rgb("#ffffff", 0.18))
    cx, cy, r = w / 2.0, h / 2.0, 10.0
    cross = strokes([[(cx - r, cy - r), (cx + r, cy + r)], [(cx - r, cy + r), (cx + r, cy - r)]], 5.0)
    c.draw(grow(cross, 1.0), rgb("#5a0c08", 0.5))
    c.draw(cross, rgb("#ffffff"))
    write_png(path, c)


def make_console(path):
    c = Canvas(32, 32)
    cx, cy = 16.0, 16.0
    teeth = 8
    sector = 2.0 * math.pi / teeth
    body = circle(cx, cy, 9.6)
    tooth = rbox(8.0, -2.5, 13.9, 2.5, 1.2)

    def gear(x, y):
        dx, dy = x - cx, y - cy
        a = math.atan2(dy, dx)
        a = (a + sector / 2.0) % sector - sector / 2.0
        rr = math.hypot(dx, dy)
        return min(body(x, y), tooth(rr * math.cos(a), rr * math.sin(a)))

    shape = subtract(gear, circle(cx, cy, 4.2))
    c.draw(grow(shape, 0.9), rgb("#1f2a36"))
    c.draw(shape, linear(6, 3, 26, 29, [(0.0, rgb("#e9eef4")), (0.45, rgb("#a9b6c4")), (1.0, rgb("#5d6c7d"))]))
    c.draw(outline(circle(cx, cy, 6.6), 1.2), rgb("#3e4b59", 0.55))
    c.draw(intersect(shape, circle(cx - 3, cy - 4, 9.0)), rgb("#ffffff", 0.18))
    write_png(path, c)


# ---------------------------------------------------------------------------
# delivered pictures (BMP)

BUTTON_FACE = rgb("#f0f0f0")


def four_squares(c, x0, y0, size, gap, radius, colours):
    cell = (size - gap) / 2.0
    k = 0
    for j in range(2):
        for i in range(2):
            sx = x0 + i * (cell + gap)
            sy = y0 + j * (cell + gap)
            sq = rbox(sx, sy, sx + cell, sy + cell, radius)
            hi, lo = colours[k]
            c.draw(grow(sq, 0.8), lerp(lo, rgb("#000000"), 0.45))
            c.draw(sq, linear(sx, sy, sx + cell * 0.6, sy + cell, [(0.0, hi), (1.0, lo)]))
            c.draw(sq, lambda x, y, sy=sy, cell=cell:
                   rgb("#ffffff", 0.35 * (1.0 - smoothstep(0.0, 0.6, (y - sy) / cell))))
            k += 1


APP_COLOURS = [
    (rgb("#6fc3ff"), rgb("#1f6fd1")),
    (rgb("#8ef08a"), rgb("#2e9e3c")),
    (rgb("#ffd36b"), rgb("#e08a12")),
    (rgb("#ff8a8a"), rgb("#c9283a")),
]


def make_aplicacions(path):
    c = Canvas(32, 32)
    four_squares(c, 3.0, 3.0, 26.0, 3.0, 3.0, APP_COLOURS)
    write_canvas_bmp(path, c, BUTTON_FACE)


def make_aplicacions32(path):
    c = Canvas(32, 32, rgb("#10223f"))
    c.fill(linear(0, 0, 32, 32, [(0.0, rgb("#1d4f8f")), (1.0, rgb("#0c2448"))]))
    c.draw(lambda x, y: -1.0 if (x < 1 or y < 1 or x > 31 or y > 31) else 1.0, rgb("#6fa2df", 0.55))
    four_squares(c, 5.0, 5.0, 22.0, 2.6, 2.6, APP_COLOURS)
    write_canvas_bmp(path, c, rgb("#0c2448"))


def star_points(cx, cy, r_out, r_in, n=5, rot=-90.0):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def make_favoritos(path):
    c = Canvas(32, 32)
    star = grow(polygon(star_points(16.0, 17.0, 14.0, 6.2)), 0.6)
    c.draw(grow(star, 1.0), rgb("#7a4a00"))
    c.draw(star, linear(10, 4, 22, 30, [(0.0, rgb("#fff2a0")), (0.35, rgb("#ffd23a")),
                                         (0.75, rgb("#f0a800")), (1.0, rgb("#c67c00"))]))
    inner = grow(polygon(star_points(16.0, 17.0, 14.0, 6.2)), -3.2)
    c.draw(intersect(inner, lambda x, y: y - 17.5), rgb("#fff8d0", 0.35))
    write_canvas_bmp(path, c, BUTTON_FACE)


BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def make_fondo(path):
    W, H = 1024, 768
    deep, mid, teal = rgb("#071a45"), rgb("#0f3f7f"), rgb("#0d8c8f")

    # subtle geometric shapes: (sdf, strength); strength > 0 lightens, < 0 darkens
    shapes = [
        (outline(circle(820, 170, 260), 2.0), 0.05, (540, 0, 1024, 450)),
        (outline(circle(820, 170, 330), 1.2), 0.035, (470, 0, 1024, 520)),
        (circle(880, 120, 190), 0.035, (680, 0, 1024, 320)),
        (circle(140, 640, 240), 0.03, (0, 390, 390, 768)),
        (outline(circle(140, 640, 300), 1.5), 0.04, (0, 330, 450, 768)),
        (circle(470, 820, 150), -0.035, (310, 660, 630, 768)),
    ]
    # large faint hexagon outlines
    for (hx, hy, hr, s) in ((300, 190, 120, 0.05), (410, 255, 60, 0.04), (690, 560, 90, 0.045)):
        pts = [(hx + hr * math.cos(math.radians(30 + 60 * i)), hy + hr * math.sin(math.radians(30 + 60 * i)))
               for i in range(6)]
        shapes.append((outline(polygon(pts), 1.6), s, (hx - hr - 3, hy - hr - 3, hx + hr + 3, hy + hr + 3)))
        shapes.append((polygon(pts), s * 0.35, (hx - hr - 3, hy - hr - 3, hx + hr + 3, hy + hr + 3)))

    # a lightening field per pixel, built shape by shape
    field = array("d", [0.0]) * (W * H)
    for sdf, strength, (bx0, by0, bx1, by1) in shapes:
        for y in range(max(0, by0), min(H, by1)):
            for x in range(max(0, bx0), min(W, bx1)):
                cov = 0.5 - sdf(x + 0.5, y + 0.5)
                if cov > 0.0:
                    field[y * W + x] += strength * (cov if cov < 1.0 else 1.0)

    def pixel(x, y):
        # diagonal gradient, deep blue top left to teal bottom right
        t = clamp(0.62 * x / W + 0.55 * y / H - 0.08)
        c = ramp([(0.0, deep), (0.5, mid), (1.0, teal)], t)
        # diagonal light bands
        band = math.sin((x * 0.6 - y) / 180.0)
        k = field[y * W + x] + 0.018 * smoothstep(0.6, 1.0, band)
        # soft glow top right and a gentle vignette
        k += 0.06 * math.exp(-((x - 860) ** 2 + (y - 140) ** 2) / (2 * 260.0 ** 2))
        vx, vy = (x - W / 2) / (W / 2), (y - H / 2) / (H / 2)
        k -= 0.06 * smoothstep(0.7, 1.6, math.hypot(vx, vy))
        dither = (BAYER4[y & 3][x & 3] + 0.5) / 16.0
        return tuple(min(255, max(0, int((c[i] + k) * 255.0 + dither))) for i in range(3))

    write_bmp(path, W, H, pixel)



# ---------------------------------------------------------------------------
# background menu and menu pictures


def draw_globe(c, cx, cy, r, line=None, box=None):
    """A shaded globe with land and a grid; scales with r."""
    k = r / 10.3
    disc = circle(cx, cy, r)
    c.draw(grow(disc, 0.8 * k), rgb("#0a3a6e"), box=box)
    c.draw(disc, radial(cx - 3.5 * k, cy - 4.0 * k, 15.0 * k,
                        [(0.0, rgb("#9fe0ff")), (0.35, rgb("#3fa3ea")), (1.0, rgb("#0f4f9a"))]), box=box)
    land = union(circle(cx - 3.8 * k, cy - 3.0 * k, 3.6 * k), circle(cx - 1.5 * k, cy - 5.0 * k, 2.4 * k),
                 circle(cx + 3.5 * k, cy + 3.5 * k, 3.2 * k), circle(cx + 5.5 * k, cy + 0.8 * k, 2.0 * k))
    c.draw(intersect(disc, land), linear(0, cy - r, 0, cy + r, [(0.0, rgb("#8fe07a")), (1.0, rgb("#2f9a3e"))]),
           0.85, box=box)
    grid = [
        [(cx - r, cy), (cx + r, cy)],
        [(cx, cy - r), (cx, cy + r)],
        arc_points(cx, cy, 0.47 * r, r, 0, 360, 48),
        [(cx - 0.83 * r, cy - 0.51 * r), (cx + 0.83 * r, cy - 0.51 * r)],
        [(cx - 0.83 * r, cy + 0.51 * r), (cx + 0.83 * r, cy + 0.51 * r)],
    ]
    c.draw(intersect(grow(disc, -0.3 * k), strokes(grid, line or 0.9 * k)), rgb("#ffffff", 0.6), box=box)
    c.draw(intersect(disc, circle(cx - 2.5 * k, cy - 5.5 * k, 6.5 * k)), rgb("#ffffff", 0.22), box=box)


def make_logo(path, k=0.66):
    """The delivered operator's logo: a globe beside the name, on a glass plate. It fits
    between the quick-access buttons and the prices of the background screen."""
    w, h = int(560 * k), int(180 * k)
    c = Canvas(w, h)
    plate = rbox(4 * k, 4 * k, w - 4 * k, h - 4 * k, 26 * k)
    c.draw(grow(plate, 2.0 * k), rgb("#ffffff", 0.35))
    c.draw(plate, linear(0, 0, 0, h, [(0.0, rgb("#ffffff", 0.30)), (1.0, rgb("#ffffff", 0.10))]))
    draw_globe(c, 104 * k, h / 2.0, 62 * k, box=(int(30 * k), 0, int(180 * k), h))
    cap = 82.0 * k
    lines, dots, adv = tavolin_polylines(cap)
    ox, base = 196.0 * k, 128.0 * k
    sx = (w - 30 * k - ox) / adv
    shifted = [[(ox + u * sx, base + v) for (u, v) in pl] for pl in lines]
    glyph = strokes(shifted, 13.0 * k)
    dot_f = union(*[circle(ox + u * sx, base + v, 8.0 * k) for (u, v) in dots])
    text = union(glyph, dot_f)
    box = (int(ox - 12 * k), int(20 * k), int(w - 10 * k), int(h - 20 * k))
    c.draw(grow(lambda x, y: text(x - 3 * k, y - 4 * k), 1.0 * k), rgb("#041024", 0.45), box=box)
    c.draw(text, linear(0, base - cap, 0, base, [(0.0, rgb("#ffffff")), (1.0, rgb("#d6e8ff"))]), box=box)
    write_png(path, c)


def make_group_icon(path, kind):
    """24 by 24 pictures of the five link groups: portals, sport, newspapers, chats, games."""
    c = Canvas(24, 24)
    if kind == 1:
        draw_globe(c, 12.0, 12.0, 10.0)
    elif kind == 2:
        ball = circle(12, 12, 10)
        c.draw(grow(ball, 0.8), rgb("#1c1c1c"))
        c.draw(ball, radial(9, 8, 14, [(0.0, rgb("#ffffff")), (1.0, rgb("#c8c8c8"))]))
        patch = polygon([(12 + 3.6 * math.cos(math.radians(-90 + 72 * i)),
                          12 + 3.6 * math.sin(math.radians(-90 + 72 * i))) for i in range(5)])
        c.draw(patch, rgb("#1c1c1c"))
        seams = [[(12 + 3.6 * math.cos(math.radians(-90 + 72 * i)), 12 + 3.6 * math.sin(math.radians(-90 + 72 * i))),
                  (12 + 9.6 * math.cos(math.radians(-90 + 72 * i)), 12 + 9.6 * math.sin(math.radians(-90 + 72 * i)))]
                 for i in range(5)]
        c.draw(intersect(ball, strokes(seams, 1.2)), rgb("#1c1c1c"))
    elif kind == 3:
        sheet = rbox(2.5, 3.5, 21.5, 20.5, 1.5)
        c.draw(grow(sheet, 0.8), rgb("#4a4a4a"))
        c.draw(sheet, linear(0, 3, 0, 21, [(0.0, rgb("#ffffff")), (1.0, rgb("#e4e4e4"))]))
        c.draw(rbox(5, 6, 19, 9, 0.5), rgb("#1f3f75"))
        c.draw(rbox(5, 11, 11, 17.5, 0.4), rgb("#7aa7d8"))
        c.draw(strokes([[(13, 11.5), (19, 11.5)], [(13, 14), (19, 14)], [(13, 16.5), (19, 16.5)]], 1.0),
               rgb("#6a6a6a"))
    elif kind == 4:
        back = union(rbox(8, 4, 22, 14, 3.5), polygon([(17, 13), (20.5, 17.5), (14, 13)]))
        c.draw(grow(back, 0.8), rgb("#1c5a2a"))
        c.draw(back, linear(0, 4, 0, 17, [(0.0, rgb("#9af08e")), (1.0, rgb("#3aa84a"))]))
        front = union(rbox(2, 8, 16, 18, 3.5), polygon([(5, 17), (3.5, 21.5), (9, 17)]))
        c.draw(grow(front, 0.8), rgb("#0d3a6e"))
        c.draw(front, linear(0, 8, 0, 21, [(0.0, rgb("#8fd0ff")), (1.0, rgb("#2c7fd0"))]))
        c.draw(union(circle(6, 13, 1.2), circle(9, 13, 1.2), circle(12, 13, 1.2)), rgb("#ffffff"))
    else:
        pad = union(rbox(2, 8, 22, 18, 5), circle(6.5, 16.5, 4.0), circle(17.5, 16.5, 4.0))
        c.draw(grow(pad, 0.8), rgb("#2a1646"))
        c.draw(pad, linear(0, 8, 0, 21, [(0.0, rgb("#b58cf0")), (1.0, rgb("#6a38b8"))]))
        c.draw(union(rbox(5, 12, 10, 13.6, 0.5), rbox(6.7, 10.3, 8.3, 15.3, 0.5)), rgb("#ffffff"))
        c.draw(union(circle(16, 11.8, 1.3), circle(18.6, 14.2, 1.3)), rgb("#ffe46b"))
    write_png(path, c)


def make_link_icon(path):
    """The link buttons' picture: an arrow out of a box."""
    c = Canvas(16, 16)
    box = subtract(rbox(1.5, 3.5, 12.5, 14.5, 1.5), rbox(3.0, 5.0, 11.0, 13.0, 0.5))
    c.draw(subtract(box, rbox(7, 1, 16, 9.5, 0)), rgb("#1f5fae"))
    c.draw(strokes([[(7.0, 9.0), (14.0, 2.0)], [(9.0, 2.0), (14.0, 2.0), (14.0, 7.0)]], 1.8), rgb("#1f5fae"))
    write_png(path, c)


def button_picture(path, draw):
    c = Canvas(32, 32)
    draw(c)
    write_canvas_bmp(path, c, BUTTON_FACE)


def draw_cd(c):
    disc = subtract(circle(16, 16, 13.5), circle(16, 16, 2.6))
    c.draw(grow(disc, 0.8), rgb("#6a6a7a"))

    def shine(x, y):
        a = math.atan2(y - 16, x - 16)
        t = 0.5 + 0.5 * math.sin(2 * a)
        return lerp(rgb("#d9dde6"), rgb("#f8fbff"), t)

    c.draw(disc, shine)
    c.draw(intersect(disc, lambda x, y: abs(math.atan2(y - 16, x - 16) - 0.6) - 0.35), rgb("#b48cff", 0.35))
    c.draw(intersect(disc, lambda x, y: abs(math.atan2(y - 16, x - 16) + 2.3) - 0.3), rgb("#7fe0ff", 0.35))
    c.draw(outline(circle(16, 16, 5.5), 1.0), rgb("#9aa0ae"))


def draw_mail(c):
    env = rbox(3, 7, 29, 25, 2)
    c.draw(grow(env, 0.8), rgb("#5a4a1a"))
    c.draw(env, linear(0, 7, 0, 25, [(0.0, rgb("#fffdf2")), (1.0, rgb("#efe6c6"))]))
    c.draw(intersect(env, strokes([[(3.5, 8), (16, 17.5), (28.5, 8)]], 1.6)), rgb("#8a7436"))
    c.draw(intersect(env, strokes([[(3.5, 24.5), (12.5, 15.5)], [(28.5, 24.5), (19.5, 15.5)]], 1.0)),
           rgb("#b8a468"))


def draw_globe_button(c):
    draw_globe(c, 16, 16, 13)


def draw_folder_button(c):
    back = union(rbox(3, 8, 29, 27, 2), rbox(3, 5.5, 14, 10, 1.6))
    c.draw(grow(back, 0.8), rgb("#8a5a08"))
    c.draw(back, linear(0, 5, 0, 27, [(0.0, rgb("#f0b43a")), (1.0, rgb("#c98614"))]))
    c.draw(rbox(5.5, 10, 26.5, 19, 1.0), rgb("#fbfbf6"))
    front = rbox(2, 13, 30, 27, 2)
    c.draw(grow(front, 0.8), rgb("#8a5a08"))
    c.draw(front, linear(0, 13, 0, 27, [(0.0, rgb("#ffe98a")), (0.5, rgb("#ffd24a")), (1.0, rgb("#f0ae22"))]))


def draw_document(c):
    sheet = polygon([(7, 3), (20, 3), (26, 9), (26, 29), (7, 29)])
    c.draw(grow(sheet, 0.8), rgb("#46546a"))
    c.draw(sheet, linear(0, 3, 0, 29, [(0.0, rgb("#ffffff")), (1.0, rgb("#e6ebf2"))]))
    c.draw(polygon([(20, 3), (26, 9), (20, 9)]), rgb("#c3ccd8"))
    c.draw(strokes([[(10, 13), (23, 13)], [(10, 16.5), (23, 16.5)], [(10, 20), (23, 20)], [(10, 23.5), (18, 23.5)]],
                   1.3), rgb("#2c6fd0"))


def draw_sheet(c):
    sheet = rbox(4, 4, 28, 28, 2)
    c.draw(grow(sheet, 0.8), rgb("#1f5a2a"))
    c.draw(sheet, rgb("#ffffff"))
    c.draw(rbox(4, 4, 28, 10, 2), rgb("#3aa84a"))
    grid = [[(4, y), (28, y)] for y in (10, 16, 22)] + [[(x, 10), (x, 28)] for x in (12, 20)]
    c.draw(strokes(grid, 0.9), rgb("#7fb88a"))
    c.draw(rbox(13, 17, 19.5, 21.5, 0.3), rgb("#3aa84a", 0.6))


def draw_map_pin(c):
    pin = union(circle(16, 12, 9), polygon([(9, 16), (23, 16), (16, 29)]))
    c.draw(grow(pin, 0.8), rgb("#7a1020"))
    c.draw(pin, linear(0, 3, 0, 29, [(0.0, rgb("#ff7a7a")), (1.0, rgb("#c9283a"))]))
    c.draw(circle(16, 12, 3.6), rgb("#ffffff"))


def draw_book(c):
    cover = rbox(6, 3, 27, 29, 2)
    c.draw(grow(cover, 0.8), rgb("#3a2a12"))
    c.draw(cover, linear(6, 0, 27, 0, [(0.0, rgb("#8a5a2a")), (1.0, rgb("#b5823f"))]))
    c.draw(rbox(9, 3, 11, 29, 0), rgb("#5a3a18"))
    c.draw(rbox(14, 8, 24, 13, 1), rgb("#f4e6c6"))


def draw_speech(c):
    back = union(rbox(3, 5, 29, 22, 5), polygon([(8, 21), (6, 28), (14, 21)]))
    c.draw(grow(back, 0.8), rgb("#0d3a6e"))
    c.draw(back, linear(0, 5, 0, 28, [(0.0, rgb("#8fd0ff")), (1.0, rgb("#2c7fd0"))]))
    c.draw(strokes([[(9, 11), (23, 11)], [(9, 15.5), (19, 15.5)]], 1.6), rgb("#ffffff"))


def make_menu_pictures(dist):
    apps = os.path.join(dist, "botons", "botonsAplicacions")
    favs = os.path.join(dist, "botons", "botonsFavoritos")
    button_picture(os.path.join(apps, "GrabaCD.bmp"), draw_cd)
    button_picture(os.path.join(apps, "Correo.bmp"), draw_mail)
    button_picture(os.path.join(apps, "Navegador.bmp"), draw_globe_button)
    button_picture(os.path.join(apps, "Documentos.bmp"), draw_folder_button)
    button_picture(os.path.join(apps, "Texto.bmp"), draw_document)
    button_picture(os.path.join(apps, "Calculo.bmp"), draw_sheet)
    button_picture(os.path.join(favs, "Mapa.bmp"), draw_map_pin)
    button_picture(os.path.join(favs, "Enciclopedia.bmp"), draw_book)
    button_picture(os.path.join(favs, "Traductor.bmp"), draw_speech)
    button_picture(os.path.join(favs, "Europa.bmp"), draw_globe_button)


# ---------------------------------------------------------------------------
# happy-hour animation (ImageMagick)


def find_imagemagick():
    """The first `magick` or `convert` on the PATH that is a real ImageMagick."""
    for name in ("convert", "magick"):
        for d in os.environ.get("PATH", "").split(os.pathsep):
            exe = os.path.join(d, name)
            if not (os.path.isfile(exe) and os.access(exe, os.X_OK)):
                continue
            try:
                out = subprocess.run([exe, "-version"], capture_output=True, text=True, timeout=20).stdout
            except (OSError, subprocess.SubprocessError):
                continue
            if out.startswith("Version: ImageMagick"):
                return [exe] if name == "convert" else [exe, "convert"]
    return None


def pick_font(im):
    out = subprocess.run(im + ["-list", "font"], capture_output=True, text=True).stdout
    names = {line.split(":", 1)[1].strip() for line in out.splitlines() if line.strip().startswith("Font:")}
    for f in ("DejaVu-Sans-Bold", "Liberation-Sans-Bold", "Nimbus-Sans-Bold", "Helvetica-Bold"):
        if f in names:
            return f
    return None


def happyhour_layers(frame, frames):
    """Background pill and shine overlay for one frame."""
    w, h = 300, 37
    pill = rbox(0.5, 0.5, w - 0.5, h - 0.5, 9.0)
    phase = frame / frames
    pulse = 0.5 - 0.5 * math.cos(2.0 * math.pi * phase)
    c0 = lerp(rgb("#ff9a1a"), rgb("#ffb52e"), pulse)
    c1 = lerp(rgb("#e8336d"), rgb("#c2188f"), pulse)
    bg = Canvas(w, h)
    bg.draw(pill, rgb("#5a0f2e"))
    inner = grow(pill, -1.5)

    def grad(x, y):
        t = clamp(x / w + 0.15 * math.sin(2.0 * math.pi * (phase + x / w)))
        c = lerp(c0, c1, t)
        return gloss(c, y, h, 0.14)

    bg.draw(inner, grad)
    bg.draw(intersect(inner, lambda x, y: y - h * 0.45), rgb("#ffffff", 0.16))
    # stars either side of the words
    for sx in (24.0, w - 24.0):
        st = polygon(star_points(sx, h / 2.0 + 0.5, 8.5, 3.6))
        bg.draw(grow(st, 0.8), rgb("#7a1636", 0.8))
        bg.draw(st, rgb("#fff3a6"))

    shine = Canvas(w, h)
    # a soft diagonal band sweeping from left to right; absent in the resting frames
    sweep_frames = frames - 2
    if frame < sweep_frames:
        pos = -40.0 + (w + 80.0) * frame / (sweep_frames - 1)

        def band(x, y):
            d = (x - pos) + (y - h / 2.0) * 0.6
            return rgb("#ffffff", 0.5 * math.exp(-(d * d) / (2 * 16.0 ** 2)))

        shine.draw(inner, band)
    return bg, shine


def make_happyhour(path, frames=10):
    im = find_imagemagick()
    if im is None:
        print("ImageMagick not found: happyhour.gif left as it is")
        return False
    font = pick_font(im)
    font_args = ["-font", font] if font else []
    tmp = tempfile.mkdtemp(prefix="tavolin-art-")
    try:
        frame_files = []
        for i in range(frames):
            bg, shine = happyhour_layers(i, frames)
            bgf = os.path.join(tmp, "bg%02d.png" % i)
            shf = os.path.join(tmp, "sh%02d.png" % i)
            out = os.path.join(tmp, "f%02d.png" % i)
            write_png(bgf, bg)
            write_png(shf, shine)
            pulse = 0.5 - 0.5 * math.cos(2.0 * math.pi * i / frames)
            text_col = "#%02x%02x%02x" % tuple(to8(v) for v in lerp(rgb("#ffffff"), rgb("#fff1a8"), pulse)[:3])
            text = "HAPPY HOUR"
            cmd = im + [
                bgf,
                "(", "-size", "300x37", "xc:none"] + font_args + [
                "-pointsize", "22", "-gravity", "center", "-fill", "#4a0820",
                "-annotate", "+1+2", text, "-blur", "0x1.2", ")",
                "-compose", "over", "-composite"] + font_args + [
                "-pointsize", "22", "-gravity", "center",
                "-stroke", "#7a1636", "-strokewidth", "2.5", "-fill", "#7a1636", "-annotate", "+0+0", text,
                "-stroke", "none", "-fill", text_col, "-annotate", "+0+0", text,
                shf, "-compose", "over", "-composite",
                out]
            subprocess.run(cmd, check=True)
            frame_files.append(out)
        args = []
        for i, f in enumerate(frame_files):
            args += ["-delay", "90" if i == frames - 1 else "9", f]
        cmd = im + ["-dispose", "background"] + args + [
            "-channel", "A", "-threshold", "50%", "+channel",
            "-dither", "None", "-colors", "255", "-loop", "0", "gif:" + path + ".tmp"]
        ensure_dir(path)
        subprocess.run(cmd, check=True)
        os.replace(path + ".tmp", path)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return True


# ---------------------------------------------------------------------------


ART_FILES = [
    "bar.png", "start.png", "help.png", "folder.png", "browser.png", "volume.png", "clockpanel.png",
    "happyhour.gif", "menuside.png",
    "flag_esp.png", "flag_ale.png", "flag_ang.png", "flag_fra.png", "flag_por.png",
    "consolehelp.png", "restart.png", "exit.png", "console.png",
    "flag_esp_48.png", "flag_ale_48.png", "flag_ang_48.png", "flag_fra_48.png", "flag_por_48.png",
    "grup1.png", "grup2.png", "grup3.png", "grup4.png", "grup5.png", "link.png",
    "arrow.png", "showexit.png",
]


def write_qrc(path):
    lines = ["<!DOCTYPE RCC>", '<RCC version="1.0">', '  <qresource prefix="/art">']
    lines += ['    <file alias="%s">%s</file>' % (f, f) for f in ART_FILES]
    lines += ["  </qresource>", "</RCC>", ""]
    with open(path, "w", newline="\n") as fh:
        fh.write("\n".join(lines))


def main():
    root = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ROOT
    dist = os.path.join(root, "dist")
    art = os.path.join(root, "art")

    make_coin_chime(os.path.join(dist, "SO", "s7.wav"))
    make_time_warning(os.path.join(dist, "SO", "s1.wav"))

    make_fondo(os.path.join(dist, "fondos", "fondo.bmp"))
    make_aplicacions(os.path.join(dist, "botons", "botonsAplicacions", "Aplicacions.bmp"))
    make_aplicacions32(os.path.join(dist, "botons", "botonsAplicacions", "Aplicacions32.bmp"))
    make_favoritos(os.path.join(dist, "botons", "botonsFavoritos", "Favoritos.bmp"))
    make_logo(os.path.join(dist, "fondos", "logotipo.png"))
    make_menu_pictures(dist)

    make_bar(os.path.join(art, "bar.png"))
    make_start(os.path.join(art, "start.png"))
    make_help(os.path.join(art, "help.png"))
    make_folder(os.path.join(art, "folder.png"))
    make_browser(os.path.join(art, "browser.png"))
    make_volume(os.path.join(art, "volume.png"))
    make_clockpanel(os.path.join(art, "clockpanel.png"))
    make_menuside(os.path.join(art, "menuside.png"))
    make_flags(art)
    make_flags(art, 2, "_48")
    make_consolehelp(os.path.join(art, "consolehelp.png"))
    make_restart(os.path.join(art, "restart.png"))
    make_exit(os.path.join(art, "exit.png"))
    make_console(os.path.join(art, "console.png"))
    for kind in range(1, 6):
        make_group_icon(os.path.join(art, "grup%d.png" % kind), kind)
    make_link_icon(os.path.join(art, "link.png"))
    make_arrow(os.path.join(art, "arrow.png"))
    make_show_exit(os.path.join(art, "showexit.png"))
    make_happyhour(os.path.join(art, "happyhour.gif"))
    write_qrc(os.path.join(art, "art.qrc"))


if __name__ == "__main__":
    main()
