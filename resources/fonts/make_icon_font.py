#!/usr/bin/python3
"""Draws the icon face ":TATBIcons" and writes it as a TrueType file.

The vector icons stack glyphs of this face at codes 2..21. Every glyph is drawn
on a 1000-unit em whose ascent is the whole em and whose descent is 0, so a glyph
rendered at s pixels fills an s x s square whose top is the line box top.

Usage: make_icon_font.py OUTPUT.ttf     (needs python3-fontforge)
"""

import math
import sys

import fontforge

EM = 1000
K = 0.5522847498  # cubic Bezier handle length for a quarter circle


# --- contours in a y-down design space (0 = top of the em, 1000 = bottom) -------

def _pt(x, y):
    return fontforge.point(x, EM - y, True)


def _ctl(x, y):
    return fontforge.point(x, EM - y, False)


def _contour(points, closed=True):
    c = fontforge.contour()
    for p in points:
        c += p
    c.closed = closed
    return c


def polygon(pts):
    """A closed polygon through the given (x, y) points."""
    return _contour([_pt(x, y) for x, y in pts])


def ellipse(cx, cy, rx, ry):
    pts = []
    # four quarter arcs, starting at the right and going clockwise on screen
    for i in range(4):
        a0 = i * math.pi / 2
        a1 = a0 + math.pi / 2
        x0, y0 = cx + rx * math.cos(a0), cy + ry * math.sin(a0)
        x1, y1 = cx + rx * math.cos(a1), cy + ry * math.sin(a1)
        pts.append(_pt(x0, y0))
        pts.append(_ctl(x0 - K * rx * math.sin(a0), y0 + K * ry * math.cos(a0)))
        pts.append(_ctl(x1 + K * rx * math.sin(a1), y1 - K * ry * math.cos(a1)))
    return _contour(pts)


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def rrect(x, y, w, h, r):
    """Rounded rectangle; r = 0 gives a plain rectangle."""
    if r <= 0:
        return polygon([(x, y), (x + w, y), (x + w, y + h), (x, y + h)])
    r = min(r, w / 2, h / 2)
    k = K * r
    pts = [
        _pt(x + r, y), _pt(x + w - r, y),
        _ctl(x + w - r + k, y), _ctl(x + w, y + r - k), _pt(x + w, y + r),
        _pt(x + w, y + h - r),
        _ctl(x + w, y + h - r + k), _ctl(x + w - r + k, y + h), _pt(x + w - r, y + h),
        _pt(x + r, y + h),
        _ctl(x + r - k, y + h), _ctl(x, y + h - r + k), _pt(x, y + h - r),
        _pt(x, y + r),
        _ctl(x, y + r - k), _ctl(x + r - k, y), ]
    return _contour(pts)


def layer_of(*contours):
    layer = fontforge.layer()
    for c in contours:
        layer += c
    return layer


def stroke(points, width, closed=False, cap="round", join="round"):
    """A polyline of the given width as a filled layer."""
    layer = layer_of(_contour([_pt(x, y) for x, y in points], closed))
    layer.stroke("circular", width, cap, join)
    return layer


def arc_points(cx, cy, r, a0, a1, steps=24):
    """Points of a circular arc, angles in degrees, 0 = right, growing clockwise on screen."""
    out = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


class Glyph:
    """A glyph built by adding filled areas and cutting holes, in order."""

    def __init__(self):
        self.layer = fontforge.layer()

    @staticmethod
    def _as_layer(s):
        return layer_of(s) if isinstance(s, fontforge.contour) else s.dup()

    def add(self, *shapes):
        for s in shapes:
            self.layer += self._as_layer(s)
        self.layer.removeOverlap()
        self.layer.correctDirection()
        return self

    def cut(self, *shapes):
        """Cuts holes; every hole lies inside the area filled so far."""
        holes = fontforge.layer()
        for s in shapes:
            holes += self._as_layer(s)
        holes.removeOverlap()
        holes.correctDirection()
        holes.reverseDirection()
        self.layer += holes
        self.layer.removeOverlap()
        self.layer.correctDirection()
        return self

    def write(self, font, code):
        g = font.createChar(code, "uni%04X" % code)
        g.foreground = self.layer
        g.round()
        g.width = EM
        return g


# --- the glyphs ----------------------------------------------------------------

def tile():                     # 2: the rounded tile behind the menu icons
    return Glyph().add(rrect(0, 0, 1000, 1000, 220))


def airplane():                 # 3: model; kept in the upper part, the list goes below it
    g = Glyph()
    g.add(rrect(445, 60, 110, 520, 55))                                  # fuselage
    g.add(polygon([(60, 230), (940, 230), (940, 310), (560, 370), (440, 370), (60, 310)]))
    g.add(polygon([(300, 500), (700, 500), (700, 550), (560, 585), (440, 585), (300, 550)]))
    return g


def list_lines():               # 4: a list of lines, in the lower part, under the model
    g = Glyph()
    for i in range(3):
        y = 560 + i * 150
        g.add(rrect(120, y, 100, 100, 50))
        g.add(rrect(280, y, 600, 100, 50))
    return g


def fine_tuning():              # 5: curve with control points (drawn in the tile's middle)
    g = Glyph()
    pts = [(250 + i * 25, 0) for i in range(21)]
    pts = [(x, 500 - 200 * math.tanh((x - 500) / 110.0)) for x, _ in pts]
    g.add(stroke(pts, 55))
    g.add(stroke([(230, 770), (770, 770)], 30), stroke([(230, 230), (230, 770)], 30))
    for x in (300, 500, 700):
        y = 500 - 200 * math.tanh((x - 500) / 110.0)
        g.add(circle(x, y, 55))
    return g


def gear():                     # 6: advanced properties
    g = Glyph()
    teeth = 8
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = 480 if (i % 4) in (1, 2) else 370
        pts.append((500 + r * math.cos(a), 500 + r * math.sin(a)))
    g.add(polygon(pts))
    g.cut(circle(500, 500, 160))
    return g


def stopwatch():                # 7: timers and sensors
    g = Glyph()
    g.add(circle(500, 560, 420))
    g.cut(circle(500, 560, 330))
    g.add(rrect(420, 20, 160, 110, 30), rrect(460, 100, 80, 60, 0))
    g.add(stroke([(500, 560), (500, 330)], 70), stroke([(500, 560), (660, 640)], 70))
    g.add(circle(500, 560, 60))
    return g


def apps():                     # 8: four application tiles
    g = Glyph()
    for x in (60, 560):
        for y in (60, 560):
            g.add(rrect(x, y, 380, 380, 90))
    return g


def sliders():                  # 9: system settings
    g = Glyph()
    for x, knob in ((200, 650), (500, 300), (800, 550)):
        g.add(stroke([(x, 80), (x, 920)], 70))
        g.add(rrect(x - 130, knob - 80, 260, 160, 50))
    return g


def signal(filled):             # 10..13: four bars, the first `filled` solid
    g = Glyph()
    for i in range(4):
        x = 90 + i * 220
        top = 760 - i * 220
        if i < filled:
            g.add(rrect(x, top, 160, 900 - top, 30))
        else:
            g.add(rrect(x, top, 160, 900 - top, 30))
            g.cut(rrect(x + 45, top + 45, 70, 900 - top - 90, 10))
    if filled == 0:
        g.add(stroke([(560, 60), (860, 360)], 80), stroke([(860, 60), (560, 360)], 80))
    return g


def module(check):              # 14/15: radio module with a check or a cross
    g = Glyph()
    g.add(rrect(120, 180, 760, 700, 110))
    g.cut(rrect(200, 260, 600, 540, 60))
    g.add(stroke([(700, 180), (820, 40)], 60))                          # antenna
    if check:
        g.add(stroke([(310, 540), (450, 680), (700, 390)], 100))
    else:
        g.add(stroke([(340, 390), (660, 670)], 100), stroke([(660, 390), (340, 670)], 100))
    return g


def battery():                  # 16
    g = Glyph()
    g.add(rrect(40, 260, 840, 480, 80))
    g.cut(rrect(110, 330, 700, 340, 30))
    g.add(rrect(880, 400, 80, 200, 20))
    g.add(rrect(160, 380, 600, 240, 10))
    return g


def padlock_body():             # 17: the body sits in the em's upper part (see the lock icons' offsets)
    g = Glyph()
    g.add(rrect(130, 170, 740, 630, 90))
    g.cut(circle(500, 420, 90), polygon([(465, 460), (535, 460), (565, 660), (435, 660)]))
    return g


def padlock_shackle():          # 18: the bow, its legs reaching down into the body
    pts = [(250, 1000)] + arc_points(500, 300, 250, 180, 360) + [(750, 1000)]
    return Glyph().add(stroke(pts, 130, cap="butt"))


RUNE = [(300, 300), (700, 680), (500, 860), (500, 140), (700, 320), (300, 700)]


def rune(width):
    """The rune as one bar per segment, each reaching half a width past its ends (a single
    self-crossing stroke confuses the overlap removal)."""
    bars = []
    h = width / 2.0
    for (x0, y0), (x1, y1) in zip(RUNE, RUNE[1:]):
        ln = math.hypot(x1 - x0, y1 - y0)
        ux, uy = (x1 - x0) / ln * h, (y1 - y0) / ln * h
        nx, ny = -uy, ux
        a, b = (x0 - ux, y0 - uy), (x1 + ux, y1 + uy)
        bars.append(polygon([(a[0] + nx, a[1] + ny), (b[0] + nx, b[1] + ny),
                             (b[0] - nx, b[1] - ny), (a[0] - nx, a[1] - ny)]))
    return bars


def bt_rune():                  # 19: the Bluetooth rune alone
    return Glyph().add(*rune(90))


def bt_logo():                  # 20: the rune cut out of an oval badge
    g = Glyph()
    g.add(rrect(170, 20, 660, 960, 330))
    g.cut(*rune(80))
    return g


def helicopter():               # 21
    g = Glyph()
    g.add(ellipse(380, 520, 260, 190))                                 # cabin
    g.add(polygon([(560, 450), (900, 490), (900, 560), (560, 600)]))   # tail boom
    g.add(polygon([(860, 380), (940, 380), (940, 600), (880, 600)]))   # fin
    g.add(stroke([(80, 220), (900, 220)], 60))                         # main rotor
    g.add(rrect(360, 220, 60, 120, 0))                                 # mast
    g.add(stroke([(200, 720), (230, 800)], 50), stroke([(520, 720), (490, 800)], 50))
    g.add(stroke([(120, 810), (640, 810)], 50))                        # skids
    g.cut(ellipse(300, 480, 110, 90))                                  # window
    return g


GLYPHS = {
    2: tile, 3: airplane, 4: list_lines, 5: fine_tuning, 6: gear, 7: stopwatch, 8: apps,
    9: sliders, 10: lambda: signal(4), 11: lambda: signal(3), 12: lambda: signal(1),
    13: lambda: signal(0), 14: lambda: module(True), 15: lambda: module(False),
    16: battery, 17: padlock_body, 18: padlock_shackle, 19: bt_rune, 20: bt_logo,
    21: helicopter,
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.fontname = "TATBIcons"
    font.familyname = "TATBIcons"
    font.fullname = "TATBIcons"
    font.copyright = "Icon glyphs of the emulator, drawn by its build."
    font.em = EM
    font.ascent = EM
    font.descent = 0
    font.os2_winascent = EM
    font.os2_windescent = 0
    font.os2_typoascent = EM
    font.os2_typodescent = 0
    font.os2_typolinegap = 0
    font.hhea_ascent = EM
    font.hhea_descent = 0
    font.hhea_linegap = 0
    font.os2_winascent_add = False
    font.os2_windescent_add = False
    font.os2_typoascent_add = False
    font.os2_typodescent_add = False
    font.hhea_ascent_add = False
    font.hhea_descent_add = False

    notdef = font.createChar(-1, ".notdef")
    notdef.width = EM
    for code, draw in sorted(GLYPHS.items()):
        draw().write(font, code)

    font.generate(sys.argv[1], flags=("opentype", "omit-instructions"))

    # A generated face must keep the glyphs at the control-code positions.
    check = fontforge.open(sys.argv[1])
    drawn = {g.unicode for g in check.glyphs() if len(g.foreground) > 0}
    check.close()
    missing = sorted(set(GLYPHS) - drawn)
    if missing:
        sys.exit("icon font lost glyphs at codes %s" % missing)


if __name__ == "__main__":
    main()
