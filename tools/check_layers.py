#!/usr/bin/env python3
"""Check the firmware's include directions and where Qt may be included.

The firmware (SRC/) is built in layers, each resting on the ones below it. An include may name
its own area or an area below it, never one above; so a layering break shows at the include
line. From the bottom up:

  platform   the host calls: the LCD driver, the clocks, the folder listing, the debug
             output and the host's file names. The only folder that includes Qt.
  runtime    strings, vectors, the heap, files, JSON, messages, the status line, the
             link hand-offs (runtime/linkhost.h) and the other foundations.
  gui        drawing, fonts, pictures, the widgets and the form framework (Form,
             FormManager, FormYesNo). It reaches the transmitter's work only through the
             services the layers above register (gui/formservices.h).
  model      the model, the configuration and the per-cycle computation. telemetry,
  telemetry  audio and lua sit beside it in the same tier: they share its records
  audio      (switch items, sounds, the Lua applications' settings) and may include
  lua        each other. This tier builds on the form framework (colour profile,
             receiver-check pause, the screens' Lua stop), as the firmware is built
             in that order.
  forms      the screens.
  app        the firmware's top: its ordered global objects and the services it
             registers with the form framework (the tick's work, the periodic checks).

The desktop host (host/) rests on all of them and is not checked here; nor are the tests and
benchmarks, which reach into every layer they test.

One known break is listed in EXCEPTIONS below with its reason; the check fails on any other
break, and on an exception that no longer happens, so the list only shrinks.

Two further rules:
  * A Qt header (<Q...>) is included only under SRC/platform.
  * A platform header that includes Qt (the display widget, the host's file names) is
    included only inside the platform folder; the rest of the firmware uses the plain
    platform headers.

Usage: check_layers.py [--check qt|layers|all] [--src DIR]
Exit code 0 when the tree keeps the rules; otherwise every break is listed, one a line.
"""
import argparse
import os
import re
import sys

# Tier of each area, lowest first; an area may include its own tier and the tiers below.
TIERS = [
    {"platform"},
    {"runtime"},
    {"gui"},
    {"model", "telemetry", "audio", "lua"},
    {"forms"},
    {"app"},
]
TIER_OF = {area: level for level, areas in enumerate(TIERS) for area in areas}

# (file under SRC, included header): why the include stays for now.
EXCEPTIONS = {
    ("runtime/localecpp.h", "audio/voice.h"):
        "Locale owns the voice data of its language by value (Locale::voice) and switches the voice "
        "with the language; the sound issue that replaces the Voice stand-in decides where the voice "
        "lives and passes it to the locale from above.",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^Qt?[A-Z]")  # <QWidget>, <QtCore/QString>
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c")


def source_files(src):
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(root, name)


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1), match.group(2)


def area_of(src, path):
    rel = os.path.relpath(path, src)
    parts = rel.split(os.sep)
    return parts[0] if len(parts) > 1 else ""


def qt_facing_platform_headers(src):
    """Platform headers that include Qt, directly or through another platform header."""
    platform = os.path.join(src, "platform")
    direct = {}
    for path in source_files(platform):
        if not path.endswith(".h"):
            continue
        name = "platform/" + os.path.relpath(path, platform).replace(os.sep, "/")
        direct[name] = [(kind, target) for _, kind, target in includes(path)]
    facing = {n for n, incs in direct.items() if any(k == "<" and QT_HEADER.match(t) for k, t in incs)}
    grown = True
    while grown:
        grown = False
        for name, incs in direct.items():
            if name not in facing and any(k == '"' and t in facing for k, t in incs):
                facing.add(name)
                grown = True
    return facing


def check_qt(src):
    problems = []
    facing = qt_facing_platform_headers(src)
    for path in source_files(src):
        area = area_of(src, path)
        if area == "platform":
            continue
        rel = os.path.relpath(path, os.path.dirname(src))
        for number, kind, target in includes(path):
            if kind == "<" and QT_HEADER.match(target):
                problems.append(f"{rel}:{number}: Qt header <{target}> outside SRC/platform")
            elif kind == '"' and target in facing:
                problems.append(f"{rel}:{number}: \"{target}\" carries Qt; only the platform and the host include it")
    return problems


def check_layers(src):
    problems = []
    unused = set(EXCEPTIONS)
    for path in source_files(src):
        area = area_of(src, path)
        rel = os.path.relpath(path, os.path.dirname(src))
        name = os.path.relpath(path, src).replace(os.sep, "/")
        if area not in TIER_OF:
            problems.append(f"{rel}: area '{area or '(SRC itself)'}' has no place in the layer table")
            continue
        for number, kind, target in includes(path):
            if kind != '"':
                continue
            if "/" not in target:
                problems.append(f"{rel}:{number}: \"{target}\" does not name its area")
                continue
            target_area = target.split("/", 1)[0]
            if target_area not in TIER_OF:
                problems.append(f"{rel}:{number}: \"{target}\" is outside the firmware's areas")
            elif TIER_OF[target_area] > TIER_OF[area]:
                if (name, target) in EXCEPTIONS:
                    unused.discard((name, target))
                    continue
                problems.append(f"{rel}:{number}: {area} includes \"{target}\" from the layer above it")
    for name, target in sorted(unused):
        problems.append(f"SRC/{name}: no longer includes \"{target}\"; remove its entry from EXCEPTIONS")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--check", choices=("qt", "layers", "all"), default="all")
    parser.add_argument("--src", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "SRC"))
    args = parser.parse_args()
    src = os.path.normpath(args.src)
    problems = []
    if args.check in ("qt", "all"):
        problems += check_qt(src)
    if args.check in ("layers", "all"):
        problems += check_layers(src)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the rules (see tools/check_layers.py)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
