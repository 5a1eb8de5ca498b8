"""Artwork of the small pictures: soft-key and list icons, switches, model pictures."""

import math

from draw import (arc, art, circle, ellipse, mirror_x, move, poly, rect, rrect, stroke,
                  text, union)


def tri(c, x0, y0, x1, y1, x2, y2):
    c.fill(poly((x0, y0), (x1, y1), (x2, y2)))


@art("ReproOn")
def _repro_on(c, n):
    c.fill(rect(0, 5, 3, 6)).fill(poly((2, 5), (7, 0), (7, 16), (2, 11)))


@art("ReproOff")
def _repro_off(c, n):
    c.fill(rect(0, 5, 3, 6)).fill(poly((2, 5), (6, 1), (6, 15), (2, 11)))
    c.fill(stroke([(7.5, 5.5), (11.5, 10.5)], 1.5)).fill(stroke([(11.5, 5.5), (7.5, 10.5)], 1.5))


@art("ButtonLeft", "ButtonRight", "ButtonUp", "ButtonDown")
def _buttons(c, n):
    c.fill(rrect(0, 0, 22, 22, 4)).erase(rrect(2, 2, 18, 18, 3))
    pts = {"ButtonLeft": ((14, 5), (14, 17), (6, 11)), "ButtonRight": ((8, 5), (8, 17), (16, 11)),
           "ButtonUp": ((5, 14), (17, 14), (11, 6)), "ButtonDown": ((5, 8), (17, 8), (11, 16))}[n]
    c.fill(poly(*pts))


@art("ConfirmSmall")
def _confirm_small(c, n):
    c.fill(rect(0, 0, 14, 14)).erase(rect(1, 1, 12, 12))
    c.fill(stroke([(3, 7), (6, 10), (15, 1)], 2.2))


@art("RejectSmall")
def _reject_small(c, n):
    c.fill(rect(0, 0, 14, 14)).erase(rect(1, 1, 12, 12))


@art("WaitSmall")
def _wait_small(c, n):
    for i in range(8):
        a = math.radians(i * 45)
        c.fill(circle(8 + 5 * math.cos(a), 7 + 5 * math.sin(a), 1.6), alpha=0.25 + 0.75 * i / 7)


@art("EditIcon")
def _edit(c, n):
    c.fill(stroke([(3, 13), (13, 3)], 3.5, caps=False)).fill(poly((1, 15), (1.5, 11.5), (4.5, 14.5)))
    c.fill(rect(0, 15, 16, 1))


@art("ConfirmBig")
def _confirm_big(c, n):
    c.fill(rrect(0, 0, 20, 20, 3)).erase(rrect(2, 2, 16, 16, 2))
    c.fill(stroke([(5, 10), (8.5, 13.5), (15, 6)], 2.5))


@art("RejectBig")
def _reject_big(c, n):
    c.fill(rrect(0, 0, 20, 20, 3)).erase(rrect(2, 2, 16, 16, 2))
    c.fill(stroke([(6, 6), (14, 14)], 2.5)).fill(stroke([(14, 6), (6, 14)], 2.5))


@art("ListBig")
def _list_big(c, n):
    for i in range(4):
        c.fill(rect(1, 2 + i * 5, 3, 3)).fill(rect(6, 2 + i * 5, 13, 3))


@art("ListIcon")
def _list_icon(c, n):
    c.fill(poly((2, 4), (13, 4), (7.5, 11)))


def plane(c, x, y, s):
    c.fill(move(union(rrect(29, 2, 6, 52, 3), poly((2, 22), (62, 22), (62, 28), (36, 34), (28, 34), (2, 28)),
                      poly((18, 48), (46, 48), (46, 52), (34, 55), (30, 55), (18, 52))), x, y, s))


def heli(c, x, y, s):
    c.fill(move(union(ellipse(24, 30, 16, 12), poly((36, 26), (66, 28), (66, 32), (36, 34)),
                      poly((62, 20), (68, 20), (68, 34), (64, 34)), stroke([(4, 8), (62, 8)], 3),
                      rect(22, 8, 3, 10), stroke([(14, 42), (16, 48)], 2.5), stroke([(32, 42), (30, 48)], 2.5),
                      stroke([(8, 49), (40, 49)], 2.5)), x, y, s))
    c.erase(move(ellipse(17, 27, 6, 5), x, y, s))


def copter(c, x, y, s):
    c.fill(move(union(stroke([(12, 12), (50, 44)], 4), stroke([(50, 12), (12, 44)], 4), circle(31, 28, 8)), x, y, s))
    for cx, cy in ((12, 12), (50, 12), (12, 44), (50, 44)):
        c.fill(move(circle(cx, cy, 10), x, y, s)).erase(move(circle(cx, cy, 8), x, y, s))
        c.fill(move(circle(cx, cy, 3), x, y, s))


def general(c, x, y, s, tb):
    """A generic model: the transmitter itself (handheld or desk style)."""
    if tb:
        c.fill(move(rrect(6, 14, 55, 40, 10), x, y, s)).erase(move(rrect(10, 18, 47, 32, 7), x, y, s))
        c.fill(move(union(stroke([(14, 14), (10, 2)], 2.5), stroke([(53, 14), (57, 2)], 2.5)), x, y, s))
    else:
        c.fill(move(rrect(2, 20, 63, 34, 5), x, y, s)).erase(move(rrect(5, 23, 57, 28, 3), x, y, s))
        c.fill(move(stroke([(56, 20), (62, 2)], 2.5), x, y, s))
    for cx in (20, 47):
        c.fill(move(circle(cx, 36, 8), x, y, s)).erase(move(circle(cx, 36, 6), x, y, s))
        c.fill(move(circle(cx, 36, 2.5), x, y, s))


@art("ModelAircraft")
def _m_air(c, n):
    plane(c, 0, 0, 1.0)


@art("ModelHeli")
def _m_heli(c, n):
    heli(c, 1, 0, 1.05)


@art("ModelCopter")
def _m_copter(c, n):
    copter(c, 0, 0, 1.0)


@art("ModelGeneral", "ModelGeneralTB")
def _m_general(c, n):
    general(c, 0, 0, 1.0, n.endswith("TB"))


@art("ModelAircraftSmall")
def _m_air_s(c, n):
    plane(c, 8, 0.5, 0.56)


@art("ModelHeliSmall")
def _m_heli_s(c, n):
    heli(c, 4, 1, 0.58)


@art("ModelCopterSmall")
def _m_copter_s(c, n):
    copter(c, 6, 0, 0.58)


@art("ModelGeneralSmall", "ModelGeneralSmallTB")
def _m_general_s(c, n):
    general(c, 5, 0, 0.58, n.endswith("TB"))


@art("ServoDisplay")
def _servo(c, n):
    c.fill(rrect(1, 6, 52, 17, 3)).erase(rrect(3, 8, 48, 13, 2))
    c.fill(circle(16, 14.5, 5)).fill(stroke([(16, 14.5), (16, 1.5)], 3))
    c.fill(rect(29, 12, 18, 5))


@art("PlayButton")
def _play(c, n):
    tri(c, 0, 0, 11, 9, 0, 18)


@art("StopButton")
def _stop(c, n):
    c.fill(rect(1, 1, 14, 14))


@art("Inc", "Dec")
def _inc_dec(c, n):
    c.fill(rrect(0, 0, 16, 16, 3)).erase(rrect(1.5, 1.5, 13, 13, 2))
    c.fill(rect(4, 7, 8, 2))
    if n == "Inc":
        c.fill(rect(7, 4, 2, 8))


@art("Note", "NoteIcon")
def _note(c, n):
    k = c.w / 16.0
    c.fill(move(union(ellipse(4, 13, 3.2, 2.4), ellipse(12, 11, 3.2, 2.4), rect(6, 2, 1.6, 11),
                      rect(14, 0, 1.6, 11), poly((6, 2), (15.6, 0), (15.6, 2.5), (6, 4.5))),
                (c.w - 16 * k) / 2, (c.h - 16 * k) / 2 if c.h >= 16 * k else 0, min(k, c.h / 16.0)))


@art("Folder", "FolderLinkIcon")
def _folder(c, n):
    s = min(c.w / 17.0, c.h / 16.0)
    ox = (c.w - 17 * s) / 2
    c.fill(move(union(poly((0, 2), (6, 2), (8, 4), (17, 4), (17, 15), (0, 15))), ox, 0, s))
    c.erase(move(rect(1.2, 6, 14.6, 7.8), ox, 0, s))
    if n == "FolderLinkIcon":
        c.fill(move(stroke([(5, 12), (11, 8)], 1.5), ox, 0, s)).fill(move(poly((8, 7.5), (12, 7.5), (12, 11)), ox, 0, s))


@art("Global")
def _global(c, n):
    c.fill(circle(15.5, 8, 7.5)).erase(circle(15.5, 8, 6.3))
    c.fill(ellipse(15.5, 8, 3.2, 7.5)).erase(ellipse(15.5, 8, 2.0, 6.3))
    c.fill(rect(8, 7.4, 15, 1.2))
    c.fill(stroke([(1, 8), (5, 8)], 1.5)).fill(stroke([(26, 8), (30, 8)], 1.5))


@art("Single")
def _single(c, n):
    c.fill(rrect(9, 2, 12, 12, 2)).erase(rrect(10.5, 3.5, 9, 9, 1))
    c.fill(rect(14, 5, 2, 6))


@art("FM_A", "FM_B")
def _fm(c, n):
    c.fill(rrect(0, 0, 31, 16, 3)).erase(rrect(1.5, 1.5, 28, 13, 2))
    c.fill(text("A" if n == "FM_A" else "B", 12.5, 3, 10, 1.6))


@art("Rec")
def _rec(c, n):
    c.fill(circle(7, 7, 6.6))


@art("StopSmall")
def _stop_small(c, n):
    c.fill(rect(1, 1, 12, 12))


@art("Refresh")
def _refresh(c, n):
    c.fill(stroke(arc(8, 8, 5.5, 200, 470, 20), 2, caps=False))
    c.fill(poly((11, 0.5), (15.5, 3.5), (10.5, 6.5)))


@art("Options")
def _options(c, n):
    teeth = []
    for i in range(32):
        a = 2 * math.pi * i / 32
        r = 11 if i % 4 in (1, 2) else 8.5
        teeth.append((12.5 + r * math.cos(a), 11.5 + r * math.sin(a)))
    c.fill([teeth]).erase(circle(12.5, 11.5, 4))


@art("Add", "Delete")
def _add_delete(c, n):
    c.fill(rect(7, 10.5, 16, 2.5))
    if n == "Add":
        c.fill(rect(13.75, 3.5, 2.5, 16))


@art("Graph", "GraphSmall", "DataAnalyzer")
def _graph(c, n):
    w, h = c.w, c.h
    c.fill(stroke([(1, 0.5), (1, h - 1), (w - 0.5, h - 1)], 1.3))
    pts = [(2 + i * (w - 4) / 20.0, h / 2.0 - (h / 3.0) * math.sin(i / 20.0 * 2 * math.pi) * (0.6 + 0.4 * (i % 3 == 0)))
           for i in range(21)]
    c.fill(stroke(pts, 1.6))


@art("Forward", "Backward")
def _fwd_back(c, n):
    s = union(poly((6, 4), (17, 11.5), (6, 19)), poly((17, 4), (28, 11.5), (17, 19)))
    c.fill(s if n == "Forward" else mirror_x(s, 34))


@art("ZoomIn", "ZoomOut")
def _zoom(c, n):
    c.fill(circle(16, 10, 8)).erase(circle(16, 10, 6))
    c.fill(stroke([(21.5, 15.5), (27, 21)], 3.5))
    c.fill(rect(12, 9, 8, 2))
    if n == "ZoomIn":
        c.fill(rect(15, 6, 2, 8))


@art("Key")
def _key(c, n):
    c.fill(circle(12, 11, 9)).erase(circle(12, 11, 4))
    c.fill(rect(20, 9, 34, 5)).fill(rect(44, 13, 4, 6)).fill(rect(50, 13, 4, 7))


@art("File")
def _file(c, n):
    c.fill(poly((2, 0), (10, 0), (14, 4), (14, 16), (2, 16))).erase(poly((3.5, 1.5), (9, 1.5), (12.5, 5), (12.5, 14.5), (3.5, 14.5)))
    c.fill(poly((9, 0), (14, 5), (9, 5)))
    for y in (8, 10.5, 13):
        c.fill(rect(5, y, 6, 1))


@art("Timer")
def _timer(c, n):
    c.fill(circle(12, 11.5, 8)).erase(circle(12, 11.5, 6.4))
    c.fill(rect(10, 0, 4, 2.2)).fill(stroke([(12, 11.5), (12, 6.5)], 1.6)).fill(stroke([(12, 11.5), (15.5, 13.5)], 1.6))


@art("Backspace")
def _backspace(c, n):
    c.fill(poly((1, 9), (10, 1), (35, 1), (35, 17), (10, 17))).erase(poly((3.5, 9), (11, 2.6), (33.4, 2.6), (33.4, 15.4), (11, 15.4)))
    c.fill(stroke([(17, 5), (26, 13)], 2)).fill(stroke([(26, 5), (17, 13)], 2))


@art("Download")
def _download(c, n):
    c.fill(rect(12, 1, 4, 11)).fill(poly((6, 10), (22, 10), (14, 18)))
    c.fill(stroke([(2, 15), (2, 21), (26, 21), (26, 15)], 2.2))


@art("Browser")
def _browser(c, n):
    c.fill(rrect(1, 1, 29, 21, 2)).erase(rect(2.6, 6, 25.8, 14.4))
    for x in (5, 8.5, 12):
        c.erase(circle(x, 3.5, 1))
    c.fill(rect(6, 9, 12, 1.6)).fill(rect(6, 13, 18, 1.6)).fill(rect(6, 17, 9, 1.6))


@art("Help")
def _help(c, n):
    c.fill(circle(12, 10, 9.5)).erase(text("?", 9.5, 4.5, 11, 2.2))


@art("Info")
def _info(c, n):
    c.fill(circle(12, 10, 9.5)).erase(text("i", 9.5, 4.5, 11, 2.4))


@art("Exclamation")
def _excl(c, n):
    c.fill(poly((12, 0.5), (23.5, 19.5), (0.5, 19.5))).erase(text("!", 9.5, 6.5, 10, 2.2))
