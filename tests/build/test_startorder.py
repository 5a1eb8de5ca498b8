#!/usr/bin/env python3
"""The start-up code's placement.

    test_startorder.py                      the profile reader of tools/startorder.py
    test_startorder.py PROGRAM LIST         and the built program: the listed functions sit
                                            together at the head of its code

A start touches the program's code only where the listed functions are; when they are spread
(the per-function sections or the linker's script lost, a constructor's name not mapped to
its code) the program keeps ~1 MB more of its file resident.
"""

import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
found = importlib.util.spec_from_file_location("startorder", os.path.join(ROOT, "tools", "startorder.py"))
startorder = importlib.util.module_from_spec(found)
found.loader.exec_module(startorder)

PROGRAM = None
LIST = None

# A callgrind file as valgrind writes it: names compressed to "(id)" after their first use, the
# object switched by ob=, callees named by cob=/cfn= (a callee's first mention defines its id), a
# recursive call's context as "name'2".
PROFILE = """\
version: 1
creator: callgrind-3.19.0
events: Ir
ob=(1) {program}
fl=(1) ???
fn=(1) main
0 12
cob=(2) /usr/lib/x86_64-linux-gnu/libQt6Core.so.6
cfn=(2) _ZN7QString8fromUtf8E
calls=1 0
0 500
cob=(1)
cfn=(3) _ZN6StringC1EPKc
calls=2 0
0 40
ob=(2)
fn=(2)
0 480
fn=(4) _ZN7QObjectC1EPS_
0 10
ob=(1)
fn=(3)
0 40
fn=(5) _ZN4Json10parseValueEP9JsonValue9JsonTokeni'2
0 99
fn=(6) _ZNSt6threadC1IRFvvEJEvEEOT_DpOT0_
0 7
fn=(7) _ZN5ModelD1Ev
0 3
fn=(8) (below main)
0 1
fn=(9) 0x0000000000082f10
0 1
fn=(10) _Z11lcdFillSpanPhij
0 5
ob=(3) {program}.old
fn=(11) _ZN3Old3runEv
0 1
"""


class ProfileReader(unittest.TestCase):
    def test_the_programs_own_functions_that_ran_with_their_base_object_twins(self):
        with tempfile.TemporaryDirectory() as folder:
            program = os.path.join(folder, "orva-emulator")
            path = os.path.join(folder, "callgrind.out")
            with open(path, "w") as f:
                f.write(PROFILE.format(program=program))
            ran = startorder.ran_functions(path, program)
        self.assertEqual(ran, {"main", "_ZN6StringC1EPKc", "_ZN4Json10parseValueEP9JsonValue9JsonTokeni",
                               "_ZNSt6threadC1IRFvvEJEvEEOT_DpOT0_", "_ZN5ModelD1Ev", "_Z11lcdFillSpanPhij"})
        listed = startorder.with_base_variants(ran)
        self.assertEqual(listed - ran, {"_ZN6StringC2EPKc", "_ZNSt6threadC2IRFvvEJEvEEOT_DpOT0_", "_ZN5ModelD2Ev"})

    def test_only_a_constructor_or_destructor_gets_a_twin(self):
        cases = {
            "_ZN5ModelC1Es": "_ZN5ModelC2Es",
            "_ZN5ModelD1Ev": "_ZN5ModelD2Ev",
            "_ZN5ModelD0Ev": None,  # the deleting destructor has code of its own
            "_ZN3Foo3xC1Ev": None,  # Foo::xC1(), a name that only contains C1
            "_Z2C1v": None,
            "_ZN1AIiEC1Ev": "_ZN1AIiEC2Ev",
            "_ZN4ItemC1B5cxx11Ev": "_ZN4ItemC2B5cxx11Ev",
        }
        for name, twin in cases.items():
            with self.subTest(name=name):
                self.assertEqual(startorder.with_base_variants({name}) - {name}, {twin} if twin else set())


def code_section(program):
    out = subprocess.run(["readelf", "-SW", program], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        fields = line.replace("[ ", "[").split()
        if len(fields) > 5 and fields[1] == ".text":
            return int(fields[3], 16), int(fields[5], 16)
    raise AssertionError("no .text section")


class BuiltProgram(unittest.TestCase):
    def test_the_listed_functions_sit_together_at_the_head_of_the_code(self):
        with open(LIST) as f:
            listed = [line.strip() for line in f if line.strip() and not line.startswith("#")]
        out = subprocess.run(["nm", "-S", "--defined-only", PROGRAM], capture_output=True, text=True,
                             check=True).stdout
        functions = {}
        for line in out.splitlines():
            fields = line.split()
            if len(fields) == 4 and fields[2] in "tTwWiI":
                functions.setdefault(fields[3], (int(fields[0], 16), int(fields[1], 16)))
        found = {functions[name] for name in listed if name in functions}
        # A list gone stale still works, but when most of it no longer names the code it is time
        # to profile a start again.
        self.assertGreater(len(found), len(listed) // 2,
                           "most listed functions are gone: refresh cmake/startorder.txt with tools/startorder.py")
        start, size = code_section(PROGRAM)
        low = min(address for address, _ in found)
        high = max(address + length for address, length in found)
        total = sum(length for _, length in found)
        # Every listed function in the one code section (tools that name code by its section,
        # valgrind among them, see it), from its head, in a block padded only by alignment and
        # the few unlisted pieces placed with it.
        self.assertGreaterEqual(low, start)
        self.assertLessEqual(high, start + size)
        self.assertLess(low - start, 16 * 1024)
        self.assertLess(high - low, total * 1.15 + 16 * 1024,
                        f"the listed functions ({total} bytes) are spread over {high - low} bytes")


if __name__ == "__main__":
    if len(sys.argv) == 3:
        PROGRAM, LIST = sys.argv[1], sys.argv[2]
    elif len(sys.argv) != 1:
        sys.exit(__doc__)
    suite = unittest.TestLoader().loadTestsFromTestCase(ProfileReader)
    if PROGRAM:
        suite.addTests(unittest.TestLoader().loadTestsFromTestCase(BuiltProgram))
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
