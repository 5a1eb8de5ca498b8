"""Artwork of the menu icons (24 x 20 alpha masks) and of the large and colour pictures."""

import math

from art_small import plane
from draw import (arc, art, circle, ellipse, mirror_x, mirror_y, move, poly, rect, rrect,
                  stroke, text, union)


# Menu icons, 24 x 20 alpha masks.

@art("Ailevator")
def _ailevator(c, n):
    c.fill(rrect(10, 2, 4, 16, 2)).fill(poly((1, 15), (23, 15), (23, 19), (1, 19)))
    c.fill(poly((2, 7), (22, 7), (22, 10), (2, 10)))
    c.fill(stroke([(3, 13), (9, 13)], 1.5)).fill(stroke([(15, 13), (21, 13)], 1.5))


@art("Alarm")
def _alarm(c, n):
    c.fill(poly((12, 1), (15.5, 3), (17, 12), (20, 15), (4, 15), (7, 12), (8.5, 3)))
    c.fill(circle(12, 17, 2.6))
    c.fill(stroke(arc(12, 8, 10.5, 200, 240, 6), 1.5)).fill(stroke(arc(12, 8, 10.5, -60, -20, 6), 1.5))


@art("App")
def _app(c, n):
    for x in (3, 13):
        for y in (1, 11):
            c.fill(rrect(x, y, 8, 8, 2))


@art("Arrow")
def _arrow(c, n):
    c.fill(poly((0, 6), (11, 0.5), (11, 11.5)))


@art("ArrowH")
def _arrow_h(c, n):
    c.fill(poly((0, 6), (5, 1), (5, 11))).fill(poly((16, 6), (11, 1), (11, 11))).fill(rect(4, 5, 8, 2))


@art("ArrowV")
def _arrow_v(c, n):
    c.fill(poly((6, 0), (1, 5), (11, 5))).fill(poly((6, 16), (1, 11), (11, 11))).fill(rect(5, 4, 2, 8))


@art("Basic")
def _basic(c, n):
    c.fill(rrect(3, 1, 18, 18, 2)).erase(rect(5, 3, 14, 14))
    for y in (6, 10, 14):
        c.fill(rect(7, y - 1, 10, 1.8))


@art("Bluetooth")
def _bluetooth(c, n):
    c.fill(stroke([(7, 5.5), (17, 14), (12, 18.5), (12, 1.5), (17, 6), (7, 14.5)], 2))


@art("Butterfly")
def _butterfly(c, n):
    c.fill(poly((1, 6), (23, 6), (23, 9), (1, 9)))
    c.fill(stroke([(4, 9), (7, 17)], 2)).fill(stroke([(20, 9), (17, 17)], 2))
    c.fill(stroke([(9, 9), (9, 3)], 2)).fill(stroke([(15, 9), (15, 3)], 2))


@art("CmdLinkTA", "CmdLinkTB")
def _cmdlink(c, n):
    c.fill(rrect(2, 6, 12, 14, 2)).erase(rect(3.5, 7.5, 9, 11))
    c.fill(text("TA" if n == "CmdLinkTA" else "TB", 4, 10, 5, 1.1, 1.0))
    for r in (4, 8):
        c.fill(stroke(arc(16, 13, r, -50, 50, 8), 1.6))
    c.fill(rect(25, 9, 4, 8))


@art("Config")
def _config(c, n):
    teeth = []
    for i in range(32):
        a = 2 * math.pi * i / 32
        r = 9.5 if i % 4 in (1, 2) else 7
        teeth.append((12 + r * math.cos(a), 10 + r * math.sin(a)))
    c.fill([teeth]).erase(circle(12, 10, 3.5))


@art("Curve", "CurveIcon")
def _curve(c, n):
    w, h = c.w, c.h
    c.fill(stroke([(2, 1), (2, h - 2), (w - 1, h - 2)], 1.4))
    pts = [(3 + i * (w - 6) / 16.0, (h - 2) / 2.0 - (h - 8) / 2.0 * math.tanh((i - 8) / 3.0)) for i in range(17)]
    c.fill(stroke(pts, 2))


@art("DecVol", "IncVol", "Volume")
def _vol(c, n):
    c.fill(rect(3, 8, 4, 7)).fill(poly((6, 8), (12, 3), (12, 20), (6, 15)))
    if n == "Volume":
        c.w = c.w
        for r in (4, 8):
            c.fill(stroke(arc(12, 11.5, r, -45, 45, 8), 1.6))
        return
    c.fill(rect(16, 10.5, 10, 2.5))
    if n == "IncVol":
        c.fill(rect(19.75, 6.75, 2.5, 10))


@art("DelayRampUp", "DelayRampDown", "DelayStepUp", "DelayStepDown")
def _delay(c, n):
    if "Ramp" in n:
        pts = [(1, 13), (10, 13), (20, 3), (29, 3)]
    else:
        pts = [(1, 13), (15, 13), (15, 3), (29, 3)]
    if n.endswith("Down"):
        pts = [(x, 16 - y) for x, y in pts]
    c.fill(stroke(pts, 2))


@art("Delta")
def _delta(c, n):
    c.fill(poly((12, 1), (23, 18), (1, 18))).erase(poly((12, 5.5), (19.5, 16.5), (4.5, 16.5)))
    c.fill(rect(11, 2, 2, 15))


@art("DevExplorer")
def _devexplorer(c, n):
    c.fill(rrect(1, 2, 13, 16, 2)).erase(rect(3, 4, 9, 12))
    c.fill(circle(15, 11, 5.5)).erase(circle(15, 11, 3.8))
    c.fill(stroke([(19, 15), (23, 19)], 2.5))


@art("Diff")
def _diff(c, n):
    c.fill(poly((1, 8), (23, 8), (23, 11), (1, 11)))
    c.fill(stroke([(4, 4), (4, 1)], 1.5)).fill(poly((2, 4), (6, 4), (4, 7)))
    c.fill(stroke([(20, 14), (20, 19)], 1.5)).fill(poly((18, 15), (22, 15), (20, 12)))


@art("Digitrim")
def _digitrim(c, n):
    c.fill(rect(1, 9, 22, 2))
    for x in (4, 8, 12, 16, 20):
        c.fill(rect(x - 0.5, 7 if x != 12 else 4, 1, 6 if x != 12 else 12))
    c.fill(poly((14, 2), (18, 2), (16, 5.5)))


@art("DontSave")
def _dontsave(c, n):
    c.fill(poly((7, 2), (20, 2), (23, 5), (23, 21), (7, 21))).erase(rect(8.6, 10, 12.8, 9.4))
    c.erase(rect(11, 3.5, 8, 4.5))
    c.fill(stroke([(4, 2), (26, 21)], 2))


@art("DoubleDir", "SingleDir")
def _dir(c, n):
    c.fill(rect(2, 7, 26, 2))
    c.fill(poly((28, 8), (23, 3), (23, 13)))
    if n == "DoubleDir":
        c.fill(poly((2, 8), (7, 3), (7, 13)))


@art("TopLeft", "TopRight", "DownLeft", "DownRight")
def _snap_dir(c, n):
    s = union(stroke(arc(15, 11, 8, 200, 480, 24), 2, caps=False), poly((21, 0.5), (26, 6), (19, 7)))
    if "Left" in n:
        s = mirror_x(s, 30)
    if n.startswith("Down"):
        s = mirror_y(s, 22)
    c.fill(s)


@art("Expo")
def _expo(c, n):
    c.fill(stroke([(2, 19), (2, 1)], 1.2)).fill(stroke([(2, 10), (23, 10)], 1.2))
    pts = [(2 + i * 21 / 16.0, 10 - 9 * ((i - 8) / 8.0) ** 3) for i in range(17)]
    c.fill(stroke(pts, 2))


@art("Fmode")
def _fmode(c, n):
    c.fill(poly((1, 9), (23, 4), (23, 8), (1, 12)))
    c.fill(rrect(9, 4, 4, 14, 2)).fill(poly((6, 17), (16, 15), (16, 17.5), (6, 19.5)))


@art("Function")
def _function(c, n):
    c.fill(stroke([(15, 2), (12.5, 2), (11, 4), (9, 16), (7.5, 18), (5, 18)], 1.8, caps=False))
    c.fill(rect(6, 8, 9, 1.8))
    c.fill(stroke([(16, 9), (22, 17)], 1.6)).fill(stroke([(22, 9), (16, 17)], 1.6))


@art("Games")
def _games(c, n):
    c.fill(rrect(1, 5, 22, 12, 6))
    c.erase(rect(4.5, 10, 6, 2)).erase(rect(6.5, 8, 2, 6))
    c.erase(circle(16, 9.5, 1.4)).erase(circle(19, 12.5, 1.4))


@art("Gyro")
def _gyro(c, n):
    c.fill(circle(12, 10, 9)).erase(circle(12, 10, 7.4))
    c.fill(ellipse(12, 10, 9, 3.2)).erase(ellipse(12, 10, 7.4, 1.8))
    c.fill(circle(12, 10, 2.2))


@art("Images")
def _images(c, n):
    c.fill(rrect(1, 2, 22, 16, 2)).erase(rect(2.8, 3.8, 18.4, 12.4))
    c.fill(poly((4, 15), (10, 8), (14, 12), (17, 9), (20, 15))).fill(circle(17, 6.5, 1.8))


@art("Vandrel")
def _vandrel(c, n):
    c.fill(stroke([(2, 16), (8, 6), (12, 12), (16, 4), (22, 14)], 2))
    c.fill(circle(8, 6, 2)).fill(circle(16, 4, 2))


@art("LogSw")
def _logsw(c, n):
    c.fill(stroke([(1, 10), (7, 10)], 1.6)).fill(stroke([(7, 10), (16, 4)], 1.8)).fill(stroke([(16, 10), (23, 10)], 1.6))
    c.fill(circle(7, 10, 2.2)).fill(circle(17, 10, 2.2))
    c.fill(text("-", 9, 12, 6, 1.2))


@art("MainScreen", "MainScreen2")
def _mainscreen(c, n):
    c.fill(rrect(1, 1, 22, 18, 2)).erase(rect(2.8, 2.8, 18.4, 14.4))
    c.fill(rect(4, 4, 16, 2.5))
    if n == "MainScreen":
        c.fill(rect(4, 8, 7, 7)).fill(rect(13, 8, 7, 7))
    else:
        c.fill(rect(4, 8, 16, 3)).fill(rect(4, 12.5, 16, 2.5))


@art("Microphone")
def _mic(c, n):
    c.fill(rrect(9, 1, 6, 11, 3))
    c.fill(stroke(arc(12, 8, 6, 0, 180, 12), 1.6)).fill(rect(11.2, 14, 1.6, 4)).fill(rect(8, 18, 8, 1.6))


@art("Mix")
def _mix(c, n):
    c.fill(stroke([(2, 4), (10, 4), (15, 10), (22, 10)], 1.8)).fill(stroke([(2, 16), (10, 16), (15, 10)], 1.8))
    c.fill(poly((18, 6.5), (23, 10), (18, 13.5)))


@art("ModelSelect")
def _model_select(c, n):
    plane(c, 4, 1, 0.33)
    c.fill(rect(1, 20, 28, 2))


@art("Module")
def _module(c, n):
    c.fill(rrect(3, 5, 16, 14, 2)).erase(rect(5, 7, 12, 10))
    c.fill(stroke([(16, 5), (21, 0.5)], 1.6))
    c.fill(rect(7, 9, 8, 2)).fill(rect(7, 13, 5, 2))


@art("NewModel")
def _new_model(c, n):
    plane(c, 0, 0, 0.33)
    c.fill(rect(14, 13, 9, 2.4)).fill(rect(17.3, 9.7, 2.4, 9))


@art("Offline", "Online", "OfflineSmall")
def _online(c, n):
    ox = 0 if n == "OfflineSmall" else 14
    c.fill(move(union(poly((13, 10), (17, 10), (17.5, 21), (12.5, 21)), circle(15, 9, 2.6)), ox, 0))
    for r in (5.5, 9.5):
        c.fill(move(stroke(arc(15, 9, r, -55, 55, 8), 1.6), ox, 0)).fill(move(stroke(arc(15, 9, r, 125, 235, 8), 1.6), ox, 0))
    if n != "Online":
        c.fill(move(stroke([(4, 1), (26, 21)], 2.2), ox, 0))


@art("Player")
def _player(c, n):
    c.fill(circle(12, 10, 9.5)).erase(circle(12, 10, 8)).fill(poly((9, 5), (17, 10), (9, 15)))


@art("PowerLed")
def _power_led(c, n):
    c.fill(stroke(arc(12, 11, 7.5, -60, 240, 20), 2)).fill(rect(11, 1, 2, 9))


@art("Select")
def _select(c, n):
    for i, y in enumerate((2, 8, 14)):
        c.fill(rect(7, y, 16, 4) if i != 1 else rect(7, y, 16, 4))
        if i == 1:
            c.fill(poly((1, 7), (5, 10), (1, 13)))


@art("Sensors")
def _sensors(c, n):
    c.fill(stroke(arc(12, 13, 9, 180, 360, 16), 2.2)).fill(stroke([(12, 13), (17, 7)], 1.8)).fill(circle(12, 13, 2))
    c.fill(rect(2, 17, 20, 1.6))


@art("Sequencer")
def _sequencer(c, n):
    c.fill(stroke([(1, 16), (6, 16), (6, 4), (12, 4), (12, 12), (18, 12), (18, 8), (23, 8)], 1.8))


@art("ServoHold")
def _servo_hold(c, n):
    c.fill(rrect(2, 8, 18, 12, 2)).erase(rect(3.6, 9.6, 14.8, 8.8))
    c.fill(circle(8, 14, 3)).fill(stroke([(8, 14), (8, 3)], 2))
    c.fill(rect(22, 6, 2.5, 14)).fill(rect(26.5, 6, 2.5, 14))


@art("ServoSetup", "Servos")
def _servos(c, n):
    c.fill(rrect(1, 8, 22, 11, 2)).erase(rect(2.6, 9.6, 18.8, 7.8))
    c.fill(circle(7, 13.5, 3)).fill(stroke([(7, 13.5), (7, 1.5)], 2))
    if n == "Servos":
        c.fill(circle(16, 13.5, 3)).fill(stroke([(16, 13.5), (20, 3)], 2))
    else:
        c.fill(rect(13, 12, 7, 3))


@art("Snaproll")
def _snaproll(c, n):
    c.fill(stroke(arc(12, 10, 7.5, 150, 420, 20), 2, caps=False)).fill(poly((16, 1), (21, 5.5), (14.5, 7)))
    c.fill(rect(10, 8, 4, 4))


def stick_body(c, x, y, w, h):
    c.fill(rrect(x, y, w, h, h / 5.0)).erase(rrect(x + 1.6, y + 1.6, w - 3.2, h - 3.2, h / 5.0 - 1))


@art("Spirit")
def _spirit(c, n):
    c.fill(rrect(1, 6, 94, 20, 6)).erase(rrect(3, 8, 90, 16, 5))
    c.fill(rect(46, 2, 4, 28)).fill(circle(30, 16, 5)).fill(circle(66, 16, 5))


@art("Stick")
def _stick(c, n):
    # The top 22 rows stay empty: the screen writes the upper function names there.
    cy = 62
    for cx in (76, 230):
        c.fill(rrect(cx - 70, 22, 140, 80, 16)).erase(rrect(cx - 67, 25, 134, 74, 14))
        c.fill(rect(cx - 55, cy - 1, 110, 2)).fill(rect(cx - 1, 31, 2, 62))
        c.fill(circle(cx, cy, 14)).erase(circle(cx, cy, 11)).fill(circle(cx, cy, 5))
        for d in (-40, -20, 20, 40):
            c.fill(rect(cx + d - 0.5, cy - 5, 1, 10))
        for d in (-24, 24):
            c.fill(rect(cx - 5, cy + d - 0.5, 10, 1))


@art("StickSetup", "StickSmall")
def _stick_setup(c, n):
    ox = (c.w - 24) / 2.0
    c.fill(move(union(rrect(3, 12, 18, 7, 2)), ox, c.h - 20))
    c.fill(move(stroke([(12, 13), (15, 3)], 2.2), ox, c.h - 20)).fill(move(circle(15.5, 3, 2.8), ox, c.h - 20))


@art("SwOn2", "SwOff2")
def _sw2(c, n):
    c.fill(rrect(2, 6, 26, 12, 6)).erase(rrect(3.6, 7.6, 22.8, 8.8, 4.4))
    c.fill(circle(22 if n == "SwOn2" else 8, 12, 4.2))


@art("Swashmix")
def _swash(c, n):
    c.fill(ellipse(12, 8, 10, 3)).erase(ellipse(12, 8, 8.4, 1.6))
    c.fill(rect(11, 8, 2, 11))
    for x in (4, 20):
        c.fill(stroke([(x, 8.5), (x, 17)], 1.4))


@art("SwitchDown", "SwitchMid", "SwitchNone", "SwitchOff", "SwitchOn", "SwitchPoint", "SwitchUp")
def _switch(c, n):
    c.fill(rrect(3, 8, 14, 8, 2)).erase(rect(4.6, 9.6, 10.8, 4.8))
    c.fill(circle(10, 12, 2))
    lever = {"SwitchUp": (10, 1), "SwitchDown": (10, 21), "SwitchMid": (18, 12), "SwitchOn": (16, 2),
             "SwitchOff": (4, 2), "SwitchPoint": (10, 2), "SwitchNone": None}[n]
    if lever:
        c.fill(stroke([(10, 12), lever], 2.2))
        if n != "SwitchMid":
            c.fill(circle(lever[0], lever[1], 2.2))
    if n == "SwitchPoint":
        c.fill(circle(17, 3, 2.6))
    if n == "SwitchNone":
        c.fill(stroke([(2, 2), (18, 20)], 1.4))


@art("System")
def _system(c, n):
    for x, k in ((5, 12), (12, 6), (19, 14)):
        c.fill(rect(x - 0.8, 1, 1.6, 18)).fill(rrect(x - 3, k - 2, 6, 4, 1))


@art("HeliTop")
def _heli_top(c, n):
    c.fill(circle(40, 40, 36)).erase(circle(40, 40, 34.5))
    for a in (45, 135, 225, 315):
        r = math.radians(a)
        c.fill(stroke([(40, 40), (40 + 34 * math.cos(r), 40 + 34 * math.sin(r))], 3.5))
    c.fill(ellipse(40, 40, 7, 12)).fill(rect(38.5, 50, 3, 24)).fill(rect(33, 70, 14, 2.5))


@art("Tail22", "WingTailClassic")
def _tail_classic(c, n):
    c.fill(poly((2, 28), (94, 28), (90, 34), (6, 34)))
    c.fill(poly((44, 28), (52, 28), (54, 4), (48, 4)))
    if n == "Tail22":
        c.fill(stroke([(20, 31), (20, 38)], 2)).fill(stroke([(76, 31), (76, 38)], 2))


@art("WingTailV")
def _tail_v(c, n):
    c.fill(stroke([(50, 36), (8, 6)], 5)).fill(stroke([(50, 36), (92, 6)], 5)).fill(circle(50, 36, 4))


@art("WingMain")
def _wing_main(c, n):
    c.fill(poly((2, 18), (155, 12), (308, 18), (306, 26), (155, 30), (4, 26)))
    c.fill(rrect(145, 4, 20, 34, 8))
    for x in (40, 100, 210, 270):
        c.fill(stroke([(x - 12, 27), (x + 12, 26.4)], 1.5))


@art("ThroLimit")
def _thro_limit(c, n):
    c.fill(rect(2, 17, 20, 1.6)).fill(rect(2, 4, 20, 1.2))
    c.fill(rect(9, 7, 6, 10)).fill(poly((7, 8), (17, 8), (12, 4.5)))


@art("ThrotleLockBig", "ThrotleUnLockBig")
def _thr_lock(c, n):
    c.fill(rrect(8, 11, 14, 11, 2)).erase(circle(15, 16, 1.8))
    if n == "ThrotleLockBig":
        c.fill(stroke(arc(15, 9, 4.5, 180, 360, 12) + [(19.5, 11)], 2, caps=False)).fill(stroke([(10.5, 9), (10.5, 11)], 2))
    else:
        c.fill(stroke([(10.5, 11), (10.5, 7)] + arc(15, 7, 4.5, 180, 360, 12), 2, caps=False))


@art("TreeL")
def _tree_l(c, n):
    c.fill(rect(4, 0, 1.5, 9)).fill(rect(4, 8, 8, 1.5))


@art("Trim1", "Trim2", "Trim3", "Trim4")
def _trim(c, n):
    vertical = n in ("Trim1", "Trim4")
    if vertical:
        c.fill(rect(19, 1, 2, 18))
        for y in (3, 7, 13, 17):
            c.fill(rect(16, y - 0.5, 8, 1))
        c.fill(rrect(15, 8, 10, 4, 1))
    else:
        c.fill(rect(4, 9, 32, 2))
        for x in (7, 13, 27, 33):
            c.fill(rect(x - 0.5, 6, 1, 8))
        c.fill(rrect(18, 5, 4, 10, 1))
    for k in range(int(n[-1])):  # the trim's number as dots
        c.fill(circle(2 + k * 3.5, 2.5, 1.3))


@art("Usb")
def _usb(c, n):
    c.fill(rect(11, 2, 2, 15)).fill(poly((12, 0), (15, 4), (9, 4))).fill(circle(12, 17.5, 2.2))
    c.fill(stroke([(12, 13), (6, 9), (6, 6)], 1.5)).fill(rect(4.5, 3.5, 3, 3))
    c.fill(stroke([(12, 11), (18, 7), (18, 5)], 1.5)).fill(circle(18, 4.5, 1.6))


@art("VTailIcon")
def _vtail(c, n):
    c.fill(stroke([(12, 18), (2, 3)], 2.5)).fill(stroke([(12, 18), (22, 3)], 2.5))


@art("VarioIcon")
def _vario(c, n):
    c.fill(poly((6, 1), (11, 7), (7.5, 7), (7.5, 12), (4.5, 12), (4.5, 7), (1, 7)))
    c.fill(stroke([(13, 15), (16, 9), (19, 17), (22, 11)], 1.6))


@art("Voice")
def _voice(c, n):
    c.fill(circle(8, 6, 4.5)).fill(poly((1, 19), (2, 13), (8, 11), (14, 13), (15, 19)))
    for r in (4, 7.5):
        c.fill(stroke(arc(15, 7, r, -50, 50, 8), 1.5))


@art("Wireless")
def _wireless(c, n):
    c.fill(circle(12, 17, 2.2))
    for r in (6, 10.5, 15):
        c.fill(stroke(arc(12, 17.5, r, 225, 315, 10), 2))


# Colour pictures.

BLUE = (35, 110, 220)
LIGHT = (235, 240, 245)
DARK = (40, 44, 52)
MID = (110, 118, 130)


def outlined(c, args, kwargs, width):
    """Light letters in a dark outline: they read on a light and on a dark background alike."""
    c.fill(text(*args, width + 4, **kwargs), DARK)
    c.fill(text(*args, width, **kwargs), LIGHT)


@art("LogoTB", "LogoTop")
def _logo(c, n):
    if n == "LogoTop":
        c.fill(rrect(2, 6, 52, 47, 10), BLUE)
        c.fill(poly((10, 44), (28, 12), (46, 44), (38, 44), (28, 25), (18, 44)), LIGHT)
        outlined(c, ("ORVA", 64, 12, 34), {}, 5.5)
        c.fill(rect(64, 52, 138, 3), BLUE)
    else:
        outlined(c, ("TB-24 II", 6, 12, 26), {"spacing": 1.4}, 4.5)
        c.fill(rect(4, 47, 210, 3), BLUE)


# The transmitter pictures behind the pre-flight and controls-layout warnings. Those screens mark a
# control by a rectangle at fixed picture coordinates, so every control is drawn centred under its
# mark, in the light tones (MID, LIGHT); the case, its wells and the screen stay darker.
CASE = (62, 68, 78)
WELL = (30, 33, 39)
GIMBAL = (50, 54, 62)


def handheld_case(c):
    c.fill(rrect(14, 40, 420, 296, 36), DARK)
    c.fill(rrect(20, 46, 408, 284, 30), CASE)
    c.fill(rrect(60, 300, 80, 60, 30), DARK).fill(rrect(308, 300, 80, 60, 30), DARK)   # grips
    c.fill(stroke([(132, 44), (120, 4)], 8), MID).fill(stroke([(316, 44), (328, 4)], 8), MID)  # antennas


def desk_case(c):
    c.fill(rrect(8, 60, 432, 300, 24), DARK)
    c.fill(rrect(14, 66, 420, 288, 20), CASE)
    c.fill(stroke([(380, 62), (420, 6)], 8), MID)  # antenna


class Layout:
    """One transmitter line: its case, and where its controls sit (centres in picture pixels)."""

    def __init__(self, case, rotary, sticks, gimbal, sliders, knobs, switches):
        self.case = case          # draws the case
        self.rotary = rotary      # y of the rotary selector below the screen
        self.sticks = sticks      # the two sticks; their tops are the stick buttons
        self.gimbal = gimbal      # outer radius of a stick's well
        self.sliders = sliders    # the side sliders, on the case's left and right edges
        self.knobs = knobs        # the two pots on the front
        self.switches = switches  # the toggle switches


HANDHELD = Layout(handheld_case, rotary=284, sticks=((98, 200), (352, 200)), gimbal=58,
                  sliders=((12, 136), (436, 136)), knobs=((268, 244), (180, 244)),
                  switches=((30, 68), (50, 60), (59, 96), (87, 86),
                            (362, 86), (390, 96), (399, 60), (419, 68)))
DESK = Layout(desk_case, rotary=262, sticks=((368, 205), (83, 205)), gimbal=54,
              sliders=((443, 148), (5, 148)), knobs=((336, 139), (113, 139)),
              switches=((34, 104), (57, 123), (80, 123), (118, 104), (152, 251),
                        (296, 251), (330, 104), (368, 123), (391, 123), (414, 104)))


def console(c, rotary_y):
    """The screen, the five keys below it and the rotary selector."""
    c.fill(rrect(164, 80, 120, 120, 6), (20, 22, 26)).fill(rect(170, 86, 108, 108), (30, 70, 130))
    for i in range(5):
        c.fill(rrect(170 + i * 22, 212, 18, 10, 3), MID)
    c.fill(circle(224, rotary_y, 18), WELL).fill(circle(224, rotary_y, 13), MID)


def stick(c, cx, cy, r):
    c.fill(circle(cx, cy, r), WELL).fill(circle(cx, cy, r - 6), GIMBAL)
    c.fill(rect(cx - r - 2, cy - 2, 2 * r + 4, 4), WELL).fill(rect(cx - 2, cy - r - 2, 4, 2 * r + 4), WELL)
    c.fill(circle(cx, cy, 14), MID).fill(circle(cx, cy, 8), LIGHT)


def slider(c, cx, cy):
    c.fill(rrect(cx - 7, cy - 26, 14, 52, 5), DARK).fill(rrect(cx - 2, cy - 22, 4, 44, 2), WELL)
    c.fill(rrect(cx - 6, cy - 6, 12, 12, 3), LIGHT)


def knob(c, cx, cy):
    c.fill(circle(cx, cy, 13), WELL).fill(circle(cx, cy, 10), MID)
    c.fill(stroke([(cx, cy), (cx, cy - 8)], 3), LIGHT)


def toggle(c, cx, cy):
    """A toggle switch from the front: its nut, and the lever standing up from the centre."""
    c.fill(circle(cx, cy, 7), WELL)
    c.fill(stroke([(cx, cy), (cx, cy - 7)], 4), LIGHT).fill(circle(cx, cy - 7, 3.5), LIGHT)


def transmitter(c, layout):
    layout.case(c)
    console(c, layout.rotary)
    for cx, cy in layout.sticks:
        stick(c, cx, cy, layout.gimbal)
    for cx, cy in layout.sliders:
        slider(c, cx, cy)
    for cx, cy in layout.knobs:
        knob(c, cx, cy)
    for cx, cy in layout.switches:
        toggle(c, cx, cy)


@art("Device")
def _device(c, n):
    transmitter(c, DESK)


@art("DeviceTB")
def _device_tb(c, n):
    transmitter(c, HANDHELD)
