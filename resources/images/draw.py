"""Drawing of the built-in pictures: a small anti-aliasing rasteriser, vector shapes,
stroke letters and the canvas that stores a picture in the firmware's pixel layouts."""

import math
import struct
import zlib


# --- rasteriser: polygons with the non-zero rule, 4 sub-rows, exact horizontal coverage --

SUB = 4


def _area(poly):
    a = 0.0
    for i in range(len(poly)):
        x0, y0 = poly[i - 1]
        x1, y1 = poly[i]
        a += x0 * y1 - x1 * y0
    return a


def _oriented(polys):
    """Every polygon turned the same way, so overlapping parts add up (a union)."""
    return [p if _area(p) >= 0 else p[::-1] for p in polys if len(p) >= 3]


def coverage(polys, w, h):
    """Coverage 0..1 of each pixel by the union of the polygons, as {row: [values]}."""
    polys = _oriented(polys)
    edges = []
    for p in polys:
        for i in range(len(p)):
            x0, y0 = p[i - 1]
            x1, y1 = p[i]
            if y0 != y1:
                edges.append((x0, y0, x1, y1))
    if not edges:
        return {}
    ymin = max(0, int(math.floor(min(min(e[1], e[3]) for e in edges))))
    ymax = min(h, int(math.ceil(max(max(e[1], e[3]) for e in edges))))
    rows = {}
    wgt = 1.0 / SUB
    for py in range(ymin, ymax):
        cov = [0.0] * (w + 1)
        diff = [0.0] * (w + 2)
        hit = False
        for k in range(SUB):
            ys = py + (k + 0.5) / SUB
            xs = []
            for x0, y0, x1, y1 in edges:
                if (y0 <= ys < y1) or (y1 <= ys < y0):
                    xs.append((x0 + (ys - y0) * (x1 - x0) / (y1 - y0), 1 if y1 > y0 else -1))
            if not xs:
                continue
            xs.sort()
            wind = 0
            for i, (x, d) in enumerate(xs):
                before = wind
                wind += d
                if before == 0 and wind != 0:
                    start = x
                elif before != 0 and wind == 0:
                    a, b = max(0.0, start), min(float(w), x)
                    if b <= a:
                        continue
                    hit = True
                    ia, ib = int(a), int(b)
                    if ia == ib:
                        cov[ia] += wgt * (b - a)
                    else:
                        cov[ia] += wgt * (ia + 1 - a)
                        diff[ia + 1] += wgt
                        diff[ib] -= wgt
                        cov[ib] += wgt * (b - ib)
        if hit:
            run = 0.0
            for x in range(w):
                run += diff[x]
                cov[x] = min(1.0, cov[x] + run)
            rows[py] = cov[:w]
    return rows


# --- shapes: lists of polygons in pixel coordinates (y down) ----------------------------

def rect(x, y, w, h):
    return [[(x, y), (x + w, y), (x + w, y + h), (x, y + h)]]


def ellipse(cx, cy, rx, ry, n=48):
    return [[(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n))
             for i in range(n)]]


def circle(cx, cy, r, n=48):
    return ellipse(cx, cy, r, r, n)


def rrect(x, y, w, h, r, n=8):
    r = min(r, w / 2.0, h / 2.0)
    if r <= 0:
        return rect(x, y, w, h)
    pts = []
    for cx, cy, a0 in ((x + w - r, y + r, -90), (x + w - r, y + h - r, 0),
                       (x + r, y + h - r, 90), (x + r, y + r, 180)):
        for i in range(n + 1):
            a = math.radians(a0 + 90.0 * i / n)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return [pts]


def poly(*pts):
    return [list(pts)]


def stroke(pts, width, closed=False, caps=True):
    """A polyline of the given width: a quad per segment, round joins and caps."""
    out = []
    hw = width / 2.0
    seq = list(pts) + ([pts[0]] if closed else [])
    for (x0, y0), (x1, y1) in zip(seq, seq[1:]):
        dx, dy = x1 - x0, y1 - y0
        ln = math.hypot(dx, dy)
        if ln == 0:
            continue
        nx, ny = -dy / ln * hw, dx / ln * hw
        out.append([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])
    joints = seq if caps else seq[1:-1]
    if width > 1.2:
        for x, y in joints:
            out += circle(x, y, hw, 16)
    return out


def arc(cx, cy, r, a0, a1, n=24):
    """Points of an arc; angles in degrees, 0 = right, growing clockwise on screen."""
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


def move(shape, dx, dy, sx=1.0, sy=None):
    sy = sx if sy is None else sy
    return [[(dx + x * sx, dy + y * sy) for x, y in p] for p in shape]


def mirror_x(shape, w):
    return [[(w - x, y) for x, y in p] for p in shape]


def mirror_y(shape, h):
    return [[(x, h - y) for x, y in p] for p in shape]


def union(*shapes):
    out = []
    for s in shapes:
        out += s
    return out


# Stroke letters on a 4 x 6 grid (x right, y down); scaled by `text`.
LETTERS = {
    "A": [[(0, 6), (2, 0), (4, 6)], [(0.7, 4), (3.3, 4)]],
    "B": [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 4), (3, 3), (0, 3)], [(0, 0), (3, 0), (3.8, 0.8), (3.8, 2.2), (3, 3)]],
    "O": [[(2 + 2 * math.cos(math.radians(a)), 3 + 3 * math.sin(math.radians(a))) for a in range(0, 361, 18)]],
    "R": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(2, 3), (4, 6)]],
    "V": [[(0, 0), (2, 6), (4, 0)]],
    "T": [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    "I": [[(2, 0), (2, 6)]],
    "2": [[(0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (0, 6), (4, 6)]],
    "4": [[(3, 6), (3, 0), (0, 4.5), (4, 4.5)]],
    "-": [[(0.5, 3.5), (3.5, 3.5)]],
    "!": [[(2, 0), (2, 4)], [(2, 5.8), (2, 6)]],
    "?": [[(0, 1.5)] + arc(2, 1.8, 2, 180, 360, 8)[1:] + [(2, 4)], [(2, 5.8), (2, 6)]],
    "i": [[(2, 0), (2, 0.2)], [(2, 2.2), (2, 6)]],
    " ": [],
}


def text(s, x, y, size, width, spacing=1.6):
    """Stroke text; size is the letter height in pixels."""
    k = size / 6.0
    out = []
    for ch in s:
        for line in LETTERS[ch]:
            out += stroke([(x + px * k, y + py * k) for px, py in line], width)
        x += (4 + spacing) * k
    return out


# --- canvases ------------------------------------------------------------------------

class Canvas:
    """A picture being drawn: coverage for masks, straight RGBA for colour pictures."""

    def __init__(self, w, h, colour):
        self.w, self.h, self.colour = w, h, colour
        self.a = [0.0] * (w * h)
        if colour:
            self.rgb = [(0.0, 0.0, 0.0)] * (w * h)

    def fill(self, shape, col=(255, 255, 255), alpha=1.0):
        for y, row in coverage(shape, self.w, self.h).items():
            base = y * self.w
            for x, c in enumerate(row):
                if c <= 0:
                    continue
                c *= alpha
                i = base + x
                da = self.a[i]
                na = c + da * (1 - c)
                if self.colour and na > 0:
                    r0, g0, b0 = self.rgb[i]
                    self.rgb[i] = tuple((col[k] * c + (r0, g0, b0)[k] * da * (1 - c)) / na for k in range(3))
                self.a[i] = na
        return self

    def erase(self, shape):
        for y, row in coverage(shape, self.w, self.h).items():
            base = y * self.w
            for x, c in enumerate(row):
                if c > 0:
                    self.a[base + x] *= (1 - c)
        return self

    def pixels(self, bpp):
        """The picture in the stored layout of the given depth."""
        w, h = self.w, self.h
        out = bytearray()
        if bpp == 1:
            for y in range(h):
                for bx in range(0, w, 8):
                    byte = 0
                    for k in range(8):
                        x = bx + k
                        if x < w and self.a[y * w + x] >= 0.5:
                            byte |= 0x80 >> k
                    out.append(byte)
        elif bpp == 4:
            vals = [min(15, int(round(a * 15))) for a in self.a]
            for j in range(0, len(vals), 2):
                lo = vals[j]
                hi = vals[j + 1] if j + 1 < len(vals) else 0
                out.append(lo | (hi << 4))
        elif bpp == 8:
            out.extend(int(round(a * 255)) for a in self.a)
        elif bpp in (24, 32):
            for i in range(w * h):
                r, g, b = (int(round(v)) for v in self.rgb[i])
                if bpp == 24:
                    # colour pictures are opaque: blend onto black
                    a = self.a[i]
                    out.extend((int(b * a + 0.5), int(g * a + 0.5), int(r * a + 0.5)))
                else:
                    out.extend((b, g, r, int(round(self.a[i] * 255))))
        return bytes(out)


# --- the artwork registry ------------------------------------------------------------
# Each artwork function draws one or more named pictures on a canvas of the table's size.

ART = {}


def art(*names):
    def register(fn):
        for n in names:
            ART[n] = fn
        return fn
    return register


def png(path, w, h, rgb):
    raw = b"".join(b"\0" + bytes(rgb[y * w * 3:(y + 1) * w * 3]) for y in range(h))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
