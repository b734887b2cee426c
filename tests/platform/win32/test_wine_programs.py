"""One program's own test tables (tests/programs), run on the Windows build
under Wine, and the faults of the standard handles that Wine can produce,
each with its code.

    test_wine_programs.py PROGRAM [unittest options]

The environment names the build, the Wine starter and the binaries' suffix
(see harness.env).
"""

import importlib
import os
import sys
import unittest

from cases import circle, dialogue, elapsed, scholarship
from harness import waits
from harness.assertions import ProgramTest
from harness.reports import report_line

# The programs' own tests (tests/programs/test_NAME.py, on PYTHONPATH), run
# here under Wine.
MODULES = {name: importlib.import_module("test_" + name) for name, _ in dialogue.programs()}

# What does not apply here: the streams' POSIX faults (errno numbers, file
# size limits), whose Windows forms FaultCodes covers. (The tests that need
# strace skip themselves under an emulator.)
NOT_UNDER_WINE = {"test_stream_faults"}

# The Win32 layer reads and writes a pipe in a thread of its own (so that a
# break can end the wait): a program waits in a read when any of its threads
# does.
_blocked_in = waits.blocked_in


def blocked_in_any_thread(pid, calls):
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        tasks = []
    return any(_blocked_in(f"{pid}/task/{tid}", calls) for tid in tasks) or _blocked_in(pid, calls)


waits.blocked_in = blocked_in_any_thread

# program -> (input that runs to the end, input with a malformed first
# number, what is written before the first read)
RUNS = dialogue.by_program({
    "elapsed": (b"3700\r\n\r\n", b"abc\r\n", elapsed.PROMPT),
    "circle": (circle.lines(3, 4, 5, 0), circle.lines("abc", 4, 5, 0), circle.FIRST + b"x1="),
    "scholarship": (b"4.5\r\n\r\n", b"abc\r\n", scholarship.PROMPT),
}, "test_wine_programs.py RUNS")


class FaultCodes(ProgramTest):
    PROGRAM = None  # set by main

    def test_standard_handle_faults(self):
        good, bad, before_read = RUNS[self.PROGRAM]
        read_check = self.assertFails(self.run_program(bad), before_read, 106).location
        cases = [
            # Wine gives a closed standard input's descriptor to a directory
            # of its own, so both read as one: invalid function.
            ("stdin closed", dict(stdin_kind="closed"), before_read + report_line(1, read_check), 1),
            ("stdin a directory", dict(stdin_kind="dir"), before_read + report_line(1, read_check), 1),
            ("stdout closed: invalid handle", dict(stdout_kind="closed"), b"", 6),
            ("stdout /dev/full: a device, write fault", dict(stdout_kind="/dev/full"), b"", 160),
            ("reader gone: write fault", dict(stdout_kind="broken-pipe"), b"", 160),
            ("stdout /dev/null", dict(stdout_kind="/dev/null"), b"", 0),
        ]
        self.assertRunsOf(good, cases)


def suite(program):
    loader = unittest.TestLoader()
    module = MODULES[program]
    tests = unittest.TestSuite()
    for cls in (module.RedirectedFiles, module.Locations):
        for name in loader.getTestCaseNames(cls):
            if name not in NOT_UNDER_WINE:
                tests.addTest(cls(name))
    FaultCodes.PROGRAM = program
    tests.addTests(loader.loadTestsFromTestCase(FaultCodes))
    return tests


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in MODULES:
        sys.exit(f"usage: {sys.argv[0]} {{{','.join(MODULES)}}} [unittest options]")
    program = sys.argv.pop(1)
    result = unittest.TextTestRunner(verbosity=1).run(suite(program))
    sys.exit(0 if result.wasSuccessful() else 1)
