#!/usr/bin/env python3
"""Generate the built-in English UI message table and the named message ids.

SRC/runtime/messages.cpp, the table, was generated once from a Markdown document
whose message list consists of bullet lines of the form

    - 0 "English"; 1 "A2"; 2 "Tx"; ... 19 "Add".

Every number N names message N; the text between the quotes is taken byte for
byte (runs of blanks and leading or trailing blanks are part of the text).
Numbers that do not appear get an empty text. The committed messages.cpp is the
source from then on: without a list the table is read back from it.

SRC/runtime/messageids.h names the messages the code uses: one constant for
each line of tools/messageids.txt ("NAME NUMBER [# comment]"), commented with
the message's English text or the line's own comment, laid out by clang-format
with the repository's .clang-format (so it needs clang-format). Both files are
committed; --check only compares them with what would be written.

Usage: gen_messages.py [LIST.md] [-o messages.cpp] [--names messageids.txt]
                       [--ids-output messageids.h] [--check]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IDS_PATH = os.path.join(ROOT, 'SRC/runtime/messageids.h')

MESSAGE_COUNT = 760

BULLET = re.compile(r'^- \d+ "')
ENTRY_START = re.compile(r'(\d+) "')


def parse_line(line, lineno):
    """Yield (number, text) pairs of one bullet line; fail loudly on anything odd."""
    pos = 2  # past "- "
    while True:
        m = ENTRY_START.match(line, pos)
        if not m:
            raise ValueError(f"line {lineno}: expected 'N \"' at column {pos + 1}")
        number = int(m.group(1))
        start = m.end()
        # The text ends at a quote followed by "; N" or by the closing ".".
        end = start
        while True:
            end = line.find('"', end)
            if end < 0:
                raise ValueError(f"line {lineno}: unterminated text of message {number}")
            rest = line[end + 1:]
            if rest == '.' or re.match(r'; \d', rest):
                break
            end += 1
        yield number, line[start:end]
        if line[end + 1:] == '.':
            return
        pos = end + 3  # past '"; '


def read_messages(path):
    with open(path, encoding='utf-8', newline='') as f:
        lines = f.read().split('\n')
    bullets = [(i + 1, l.rstrip('\r')) for i, l in enumerate(lines) if BULLET.match(l)]
    if not bullets:
        raise ValueError("no message list found")
    first, last = bullets[0][0], bullets[-1][0]
    if last - first + 1 != len(bullets):
        raise ValueError("the message list is not one block of consecutive lines")
    table = [None] * MESSAGE_COUNT
    previous = -1
    for lineno, line in bullets:
        for number, text in parse_line(line, lineno):
            if not previous < number < MESSAGE_COUNT:
                raise ValueError(f"line {lineno}: message {number} out of order or range")
            previous = number
            table[number] = text
    return table


TABLE_ROW = re.compile(r'^    /\* *(\d+) \*/ "((?:[^"\\]|\\.)*)",( +// unused)?$')


def c_unliteral(body):
    """The text of a literal's body as c_literal writes it."""
    return re.sub(r'\\([0-7]{3}|.)',
                  lambda m: chr(int(m.group(1), 8)) if len(m.group(1)) == 3 else m.group(1), body)


def read_table(path):
    """Read the message table back from a messages.cpp that render() wrote."""
    table = [None] * MESSAGE_COUNT
    seen = 0
    with open(path, encoding='utf-8', newline='') as f:
        for line in f.read().split('\n'):
            m = TABLE_ROW.match(line)
            if not m:
                continue
            number = int(m.group(1))
            if number != seen:
                raise ValueError(f"{path}: message {number} out of order")
            seen += 1
            table[number] = None if m.group(3) else c_unliteral(m.group(2))
    if seen != MESSAGE_COUNT:
        raise ValueError(f"{path}: {seen} messages instead of {MESSAGE_COUNT}")
    return table


NAME_LINE = re.compile(r'^(MSG_[A-Z0-9_]+) +(\d+)(?: +# (.+))?$')


def read_names(path, table):
    """(name, number, comment) of every line of the names list, checked against the table."""
    names = []
    seen = set()
    with open(path, encoding='utf-8') as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            m = NAME_LINE.match(line)
            if not m:
                raise ValueError(f"{path}:{lineno}: expected 'MSG_NAME NUMBER [# comment]'")
            name, number, comment = m.group(1), int(m.group(2)), m.group(3)
            if name in seen:
                raise ValueError(f"{path}:{lineno}: {name} named twice")
            if number >= MESSAGE_COUNT or not table[number]:
                raise ValueError(f"{path}:{lineno}: message {number} has no text")
            seen.add(name)
            names.append((name, number, comment))
    return sorted(names, key=lambda n: n[1])


def render_ids(table, names):
    rows = [(f'constexpr LocaleMessages {name} = {number};',
             comment if comment else c_literal(table[number])) for name, number, comment in names]
    return laid_out(
        "#pragma once\n"
        "// Named UI message ids for Locale::get, each with its English text.\n"
        "// Generated by tools/gen_messages.py from tools/messageids.txt and the message table:\n"
        "// add a name to the list and run the script rather than editing this file.\n"
        "\n"
        '#include "runtime/messages.h"\n'
        "\n"
        + "".join(f"{code}  // {comment}\n" for code, comment in rows),
        IDS_PATH)


def laid_out(text, path):
    """The text as clang-format lays out the file at path with the repository's .clang-format
    (the trailing comments' alignment, long comments broken), so the layout check passes."""
    program = shutil.which('clang-format')
    if not program:
        raise ValueError("clang-format not found; ./deps.sh installs it")
    run = subprocess.run([program, f'--assume-filename={path}'], input=text, capture_output=True,
                         text=True, encoding='utf-8', cwd=ROOT)
    if run.returncode != 0:
        raise ValueError(f"clang-format failed: {run.stderr.strip()}")
    return run.stdout


def c_literal(text):
    out = []
    for ch in text:
        if ch in '\\"':
            out.append('\\' + ch)
        elif ord(ch) < 0x20:
            out.append('\\%03o' % ord(ch))
        else:
            out.append(ch)  # UTF-8 stays as it is
    return '"' + ''.join(out) + '"'


def render(table):
    used = sum(1 for t in table if t is not None)
    rows = []
    for n, text in enumerate(table):
        rows.append(f'    /* {n:3d} */ {c_literal(text or "")},' + ('' if text is not None else '  // unused'))
    return (
        "// Built-in English UI messages, indexed by message number.\n"
        "// First generated by tools/gen_messages.py; this file is the source from now on.\n"
        f"// {used} numbers carry a text; the unused ones hold \"\".\n"
        "// Blanks inside the quotes belong to the texts (some labels are padded).\n"
        '#include "runtime/messages.h"\n'
        "\n"
        "// constexpr: the table is constant-initialised, so it is ready before any\n"
        "// global constructor (the global locale borrows from it before main).\n"
        "extern constexpr const char* const Messages[MESSAGE_COUNT] = {\n"
        + "\n".join(rows) + "\n"
        "};\n"
    )


def write_or_check(path, text, check):
    """Write text to path; with check, only tell whether the file holds it already."""
    if check:
        try:
            with open(path, encoding='utf-8', newline='') as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print(f"gen_messages: {path} is out of date; run tools/gen_messages.py", file=sys.stderr)
            return False
        return True
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)
    return True


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('source', nargs='?', help='the Markdown message list (default: read the table back)')
    ap.add_argument('-o', '--output', default=os.path.join(ROOT, 'SRC/runtime/messages.cpp'))
    ap.add_argument('--names', default=os.path.join(ROOT, 'tools/messageids.txt'))
    ap.add_argument('--ids-output', default=IDS_PATH)
    ap.add_argument('--check', action='store_true', help='compare instead of writing; 1 when they differ')
    args = ap.parse_args()
    try:
        table = read_messages(args.source) if args.source else read_table(args.output)
        names = read_names(args.names, table)
        ids = render_ids(table, names)
    except (OSError, ValueError) as e:
        print(f"gen_messages: {e}", file=sys.stderr)
        return 1
    ok = True
    if args.source:
        ok = write_or_check(args.output, render(table), args.check)
    ok = write_or_check(args.ids_output, ids, args.check) and ok
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
