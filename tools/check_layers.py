#!/usr/bin/env python3
"""Check the firmware's include directions, where Qt may be included, and its hidden seams.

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
  app        the firmware's top: its ordered global objects, the services it registers
             with the form framework and the hooks it sets in the layers below (the tick's
             work, the periodic checks, the runtime's views of the model).

Every file under SRC is read, whatever its suffix (a table in a .inc file includes as a header
does), and every include in either spelling: "area/x.h" and <area/x.h> (the build puts SRC on
the include path, so both find the same file). An angle-bracket include whose first folder is
not a firmware area is a system or library header and is left alone.

An `extern` declaration of a variable in a source file (anything but a header) reaches into
another unit without an include, so the direction check cannot see it: it is a break too. The
only such declarations allowed name the byte arrays the build generates from the resources
(the names given to orva_embed in cmake/resources.cmake, and their _size companions). Function
declarations, definitions marked extern (`extern constexpr ... = ...`) and `extern "C"` blocks
are not variable declarations.

The desktop host (host/) rests on all of them and is not checked here; nor are the tests and
benchmarks, which reach into every layer they test.

A known break would be listed in EXCEPTIONS below with its reason; the check fails on any other
break, and on an exception that no longer happens, so the list only shrinks.

Two further rules:
  * A Qt header (<Q...>) is included only under SRC/platform.
  * A platform header that includes Qt (the display widget, the host's file names) is
    included only inside the platform folder; the rest of the firmware uses the plain
    platform headers.

Usage: check_layers.py [--check qt|layers|all] [--src DIR] [--resources FILE]
  --resources names the build's resource list (default: cmake/resources.cmake beside DIR).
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
EXCEPTIONS: dict = {}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^Qt?[A-Z]")  # <QWidget>, <QtCore/QString>
DOCUMENT_SUFFIXES = (".md", ".txt")
HEADER_SUFFIXES = (".h", ".hh", ".hpp", ".hxx")

# The pieces of C++ text the extern scan must step over: comments, string and character
# literals (raw ones too) and numbers (whose digit separators look like quotes).
TOKEN = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|[uUL])?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)")
  | (?P<string>(?:u8|[uUL])?"(?:[^"\\\n]|\\.)*")
  | (?P<char>(?:u8|[uUL])?'(?:[^'\\\n]|\\.)*')
  | (?P<word>[A-Za-z_]\w*)
  | (?P<number>\.?\d(?:[eEpP][+-]|[\w.'])*)
""", re.S | re.X)
# Bytes named SYMBOL=FILE or SYMBOL=@OTHER in the build's resource list.
RESOURCE_SYMBOL = re.compile(r"\b([A-Za-z_]\w*)=(?:\$\{|@)")


def source_files(src):
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(DOCUMENT_SUFFIXES):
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


def names_firmware(kind, target):
    """True when the include means a file of the firmware: every quoted one, and an angle-bracket
    one whose first folder is an area (or steps out of the include folder)."""
    return kind == '"' or target.split("/", 1)[0] in TIER_OF or target.startswith((".", "/"))


def spelled(kind, target):
    return f'"{target}"' if kind == '"' else f"<{target}>"


def qt_facing_platform_headers(src):
    """Platform headers that include Qt, directly or through another platform header."""
    platform = os.path.join(src, "platform")
    direct = {}
    for path in source_files(platform):
        if path.endswith((".cpp", ".c")):
            continue
        name = "platform/" + os.path.relpath(path, platform).replace(os.sep, "/")
        direct[name] = [(kind, target) for _, kind, target in includes(path)]
    facing = {n for n, incs in direct.items() if any(k == "<" and QT_HEADER.match(t) for k, t in incs)}
    grown = True
    while grown:
        grown = False
        for name, incs in direct.items():
            if name not in facing and any(t in facing for _, t in incs):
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
            if QT_HEADER.match(target):
                problems.append(f"{rel}:{number}: Qt header {spelled(kind, target)} outside SRC/platform")
            elif target in facing:
                problems.append(f"{rel}:{number}: {spelled(kind, target)} carries Qt; only the platform and the "
                                "host include it")
    return problems


def check_include(area, name, kind, target):
    """The break an include makes, or None; 'exception' for a listed one."""
    where = spelled(kind, target)
    if "/" not in target:
        return f"{where} does not name its area"
    target_area = target.split("/", 1)[0]
    if target_area not in TIER_OF:
        return f"{where} is outside the firmware's areas"
    if TIER_OF[target_area] > TIER_OF[area]:
        if (name, target) in EXCEPTIONS:
            return "exception"
        return f"{area} includes {where} from the layer above it"
    return None


def check_layers(src, resources):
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
            if not names_firmware(kind, target):
                continue
            problem = check_include(area, name, kind, target)
            if problem == "exception":
                unused.discard((name, target))
            elif problem:
                problems.append(f"{rel}:{number}: {problem}")
        if not path.endswith(HEADER_SUFFIXES):
            problems += check_externs(path, rel, resources)
    for name, target in sorted(unused):
        problems.append(f"SRC/{name}: no longer includes \"{target}\"; remove its entry from EXCEPTIONS")
    return problems


# ---- variable externs

def generated_resource_names(path):
    """The byte arrays the build generates from the resources, with their _size companions."""
    try:
        with open(path, encoding="utf-8") as f:
            symbols = RESOURCE_SYMBOL.findall(f.read())
    except OSError:
        return set()
    return set(symbols) | {symbol + "_size" for symbol in symbols}


def code_only(text):
    """The text with comments blanked and literals emptied, newlines kept (so offsets keep their
    line numbers); "C" and "C++" stay, as linkage names."""
    out = []
    last = 0
    for match in TOKEN.finditer(text):
        out.append(text[last:match.start()])
        piece = match.group(0)
        kind = match.lastgroup if match.lastgroup != "delim" else "raw"
        if kind == "comment":
            piece = re.sub(r"[^\n]", " ", piece)
        elif kind in ("raw", "string") and piece not in ('"C"', '"C++"'):
            piece = '""' + "\n" * piece.count("\n")
        elif kind == "char":
            piece = "0"
        out.append(piece)
        last = match.end()
    out.append(text[last:])
    return "".join(out)


def statement_after(code, start):
    """From start to the end of the declaration: (text, ending), the ending being ';' or the
    '=' or '{' that makes it a definition, at the outer level of brackets."""
    depth = 0
    for i in range(start, len(code)):
        c = code[i]
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        elif depth == 0 and c in ";={":
            return code[start:i], c
    return code[start:], ""


def split_declarators(text):
    """The comma-separated declarators of one declaration (commas inside brackets stay)."""
    parts, depth, current = [], 0, ""
    for c in text:
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        if c == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += c
    return parts + [current]


def declared_variables(declaration):
    """The names of the variables a declaration after `extern` declares; none for a function."""
    declaration = re.sub(r"\[[^\]]*\]", "", declaration)
    while re.search(r"<[^<>]*>", declaration):
        declaration = re.sub(r"<[^<>]*>", "", declaration)  # template arguments: std::function<void()>
    paren = declaration.find("(")
    if paren >= 0:
        pointer = re.match(r"\(\s*[*&]\s*(?:const\s+)?([A-Za-z_]\w*)", declaration[paren:])
        return [pointer.group(1)] if pointer else []  # (*name)(...) is a variable; name(...) a function
    names = []
    for part in split_declarators(declaration):
        words = re.findall(r"[A-Za-z_]\w*", part)
        if words:
            names.append(words[-1])
    return names


def check_externs(path, rel, resources):
    with open(path, encoding="utf-8", errors="replace") as f:
        code = code_only(f.read())
    problems = []
    for match in re.finditer(r"\bextern\b", code):
        rest = match.end()
        linkage = re.match(r'\s*"C(\+\+)?"', code[rest:])
        if linkage:
            rest += linkage.end()
        if re.match(r"\s*(\{|template\b)", code[rest:]):
            continue  # a linkage block, or an explicit instantiation declared elsewhere
        declaration, ending = statement_after(code, rest)
        if ending != ";":
            continue  # a definition
        number = code.count("\n", 0, match.start()) + 1
        for variable in declared_variables(declaration):
            if variable not in resources:
                problems.append(f"{rel}:{number}: declares the variable '{variable}' of another unit; include "
                                "the header that declares it, or pass it from above")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--check", choices=("qt", "layers", "all"), default="all")
    parser.add_argument("--src", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "SRC"))
    parser.add_argument("--resources")
    args = parser.parse_args()
    src = os.path.normpath(args.src)
    resources = args.resources or os.path.join(os.path.dirname(src), "cmake", "resources.cmake")
    problems = []
    if args.check in ("qt", "all"):
        problems += check_qt(src)
    if args.check in ("layers", "all"):
        problems += check_layers(src, generated_resource_names(resources))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} break(s) of the rules (see tools/check_layers.py)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
