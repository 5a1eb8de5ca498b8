#!/usr/bin/env python3
"""Plants breaks of the layer rules in a scratch copy of the firmware and runs check_layers.py on it.

Each case copies SRC (and the build's resource list) into a temporary folder, writes or
appends a few lines, and expects the check's verdict: the message naming the file and the
line, or a clean pass for what the rules allow. CTest runs it as build.check_layers_catches.

Usage: test_check_layers.py   (unittest; -v lists the cases)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPT = os.path.join(ROOT, "tools", "check_layers.py")

# (name, {file under SRC: lines appended, or written when new}, --check, what the output holds;
# None: the check passes).
CASES = [
    ("angle-bracket include from above",
     {"gui/label.cpp": "#include <forms/formmainpage.h>\n"},
     "layers", "SRC/gui/label.cpp:{line}: gui includes <forms/formmainpage.h> from the layer above it"),
    ("upward include in a .inc table",
     {"gui/labeltable.inc": "// a table\n#include \"forms/formmainpage.h\"\n"},
     "layers", "SRC/gui/labeltable.inc:2: gui includes \"forms/formmainpage.h\" from the layer above it"),
    ("include of a .inc from above",
     {"runtime/utils.cpp": "#include \"model/tables.inc\"\n"},
     "layers", "SRC/runtime/utils.cpp:{line}: runtime includes \"model/tables.inc\" from the layer above it"),
    ("angle-bracket include stepping out of SRC",
     {"gui/label.cpp": "#include <../host/mainwindow.h>\n"},
     "layers", "SRC/gui/label.cpp:{line}: <../host/mainwindow.h> is outside the firmware's areas"),
    ("variable extern",
     {"runtime/utils.cpp": "extern bool modelEditing;\n"},
     "layers", "SRC/runtime/utils.cpp:{line}: declares the variable 'modelEditing' of another unit"),
    ("extern of a function pointer over two lines",
     {"gui/label.cpp": "extern bool\n    (*editingProbe)();\n"},
     "layers", "SRC/gui/label.cpp:{line}: declares the variable 'editingProbe' of another unit"),
    ("extern \"C\" variable",
     {"runtime/utils.cpp": "extern \"C\" int hostCounter;\n"},
     "layers", "declares the variable 'hostCounter' of another unit"),
    ("variable extern in an included .inc",
     {"forms/rows.inc": "extern int16_t rowCount;\n"},
     "layers", "SRC/forms/rows.inc:1: declares the variable 'rowCount' of another unit"),
    ("Qt header in angle brackets outside the platform",
     {"gui/label.cpp": "#include <QImage>\n"},
     "qt", "SRC/gui/label.cpp:{line}: Qt header <QImage> outside SRC/platform"),
    ("Qt-facing platform header in angle brackets",
     {"gui/label.cpp": "#include <platform/driver_display.h>\n"},
     "qt", "<platform/driver_display.h> carries Qt"),
    ("what the rules allow",
     {"gui/label.cpp": "#include <litehtml/litehtml.h>\n"
                       "#include \"runtime/utils.h\"\n"
                       "// extern bool modelEditing;\n"
                       "const char* text = \"extern int hidden;\";\n"
                       "extern const size_t bin2c_RobotoCondensed_Regular_ttf_size;\n"
                       "extern const uint8_t __TATB_ttf[];\n"
                       "extern int helper(int value);\n"
                       "extern constexpr int LIMIT = 4;\n"
                       "extern \"C\" {\n"
                       "}\n",
      "gui/labels.h": "#pragma once\nextern int16_t labelCount;\n"},
     "all", None),
]


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="check_layers.")
        self.src = os.path.join(self.scratch, "SRC")
        shutil.copytree(os.path.join(ROOT, "SRC"), self.src)
        os.makedirs(os.path.join(self.scratch, "cmake"))
        shutil.copy(os.path.join(ROOT, "cmake", "resources.cmake"), os.path.join(self.scratch, "cmake"))

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def run_check(self, check):
        result = subprocess.run([sys.executable, SCRIPT, "--check", check, "--src", self.src],
                                capture_output=True, text=True)
        return result.returncode, result.stdout

    def plant(self, files):
        """Appends or writes the lines; the line number of the first planted line."""
        lines = {}
        for name, text in files.items():
            path = os.path.join(self.src, name)
            before = 0
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    before = f.read().count("\n")
            with open(path, "a", encoding="utf-8") as f:
                f.write(text)
            lines[name] = before + 1
        return lines

    def test_the_copy_keeps_the_rules(self):
        self.assertEqual(self.run_check("all"), (0, ""))

    def test_planted_breaks_fail_the_check(self):
        for name, files, check, expected in CASES:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                line = next(iter(self.plant(files).values()))
                code, output = self.run_check(check)
                if expected is None:
                    self.assertEqual((code, output), (0, ""))
                else:
                    self.assertEqual(code, 1, output)
                    self.assertIn(expected.format(line=line), output)


if __name__ == "__main__":
    unittest.main()
