#!/usr/bin/env python3
"""Check that every test source keeps its helpers and tests in a namespace of its own.

./test.sh compiles each test program's sources in batches (one translation unit per eight
files). Two files of a batch must never see each other's helpers: each file tests/<area>/*.cpp
(and tests/<area>/<sub>/*.cpp) opens `namespace <file stem> {` after its includes and closes it
at the end; only extern declarations of firmware globals and a program's own main stand outside.
The shared support (tests/support) is never batched and is not checked.

Usage: check_test_sources.py [TESTS_DIR]   (default: the tests folder beside tools/)
Prints each file that breaks the rule and exits 1; exits 0 when all keep it.
"""

import os
import re
import sys


def problems(path):
    stem = os.path.splitext(os.path.basename(path))[0]
    lines = open(path, encoding="utf-8").read().split("\n")
    opening = "namespace %s {" % stem
    closing = "}  // namespace %s" % stem
    if opening not in lines:
        return ["no line '%s'" % opening]
    if closing not in lines:
        return ["no line '%s'" % closing]
    start, end = lines.index(opening), lines.index(closing)
    found = []
    for number, line in enumerate(lines[start + 1:end], start + 2):
        if line.startswith("#include"):
            found.append("line %d: an include inside the file's namespace" % number)
    for number, line in enumerate(lines[end + 1:], end + 2):
        if re.match(r"^(TEST|TEST_F|TEST_P|namespace \{)", line):
            found.append("line %d: a test or helper after the file's namespace" % number)
    return found


def main():
    tests = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests")
    failed = False
    for root, _dirs, files in sorted(os.walk(tests)):
        if os.path.relpath(root, tests).split(os.sep)[0] in ("support", "."):
            continue
        for name in sorted(files):
            if name.endswith(".cpp"):
                path = os.path.join(root, name)
                for problem in problems(path):
                    print("%s: %s" % (os.path.relpath(path, tests), problem))
                    failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
