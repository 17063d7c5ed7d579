#!/usr/bin/env python3
"""Every test of the GoogleTest programs, as CTest lists it, has the whole environment
add_chess_test (tests/CMakeLists.txt) gives it:
    test_environment.py CTEST BUILD_DIR PROGRAM[:leakcheck]...
PROGRAM is each test program registered, with ":leakcheck" when it asks for leak reports."""

import json
import os
import subprocess
import sys
import unittest

TESTS = os.path.dirname(os.path.abspath(__file__))
SUPPRESSIONS = os.path.join(TESTS, "lsan.supp")
SCREEN = os.path.join(TESTS, "support", "offscreen-screen.json")
CTEST, BUILD = sys.argv[1:3]
# Program name -> whether its leaks are reported.
PROGRAMS = {p.split(":")[0]: p.endswith(":leakcheck") for p in sys.argv[3:]}


def listed_tests():
    out = subprocess.run([CTEST, "--show-only=json-v1"], cwd=BUILD, capture_output=True,
                         text=True, check=True).stdout
    return json.loads(out)["tests"]


def program_of(command):
    """The test program of a discovered test (the word before its filter; under Wine the
    command starts with the emulator), or None for a test of another kind."""
    for i, arg in enumerate(command):
        if arg.startswith("--gtest_filter=") and i > 0:
            name = os.path.basename(command[i - 1].replace("\\", "/"))
            return name[:-4] if name.endswith(".exe") else name
    return None


def environment(test):
    for p in test.get("properties", []):
        if p["name"] == "ENVIRONMENT":
            return sorted(tuple(v.split("=", 1)) for v in p["value"])
    return []


def expected(program):
    return sorted([("QT_QPA_PLATFORM", "offscreen:configfile=" + SCREEN),
                   ("QT_QPA_PLATFORMTHEME", ""), ("XDG_CURRENT_DESKTOP", ""),
                   ("ASAN_OPTIONS", "detect_leaks=%d" % PROGRAMS[program]),
                   ("LSAN_OPTIONS", "suppressions=" + SUPPRESSIONS)])


class Environment(unittest.TestCase):
    def test_every_variable_reaches_every_test(self):
        self.assertTrue(PROGRAMS, "no test programs given")
        self.assertTrue(os.path.isfile(SUPPRESSIONS) and os.path.isfile(SCREEN))
        counts = dict.fromkeys(PROGRAMS, 0)
        wrong = {}  # program -> [its tests with another environment]
        for test in listed_tests():
            self.assertNotRegex(test["name"], r"_NOT_BUILT$", "build the tests first")
            program = program_of(test.get("command", []))
            if program is None:
                continue
            self.assertIn(program, PROGRAMS, test["name"])
            counts[program] += 1
            env = environment(test)
            if env != expected(program):
                wrong.setdefault(program, []).append((test["name"], env))
        self.assertEqual([p for p, n in counts.items() if n == 0], [],
                         "programs without a test listed")
        if wrong:
            self.fail("".join(
                "\n%s: %d of %d tests, the first %s with %s instead of %s" % (
                    p, len(w), counts[p], w[0][0], w[0][1], expected(p))
                for p, w in wrong.items()))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
