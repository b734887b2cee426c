"""The small frame programs on the Windows build, under Wine: the divide
error (by zero, and the quotient that does not fit) located at the faulting
division, distinct call sites, calls that end a function, the stack check,
named files and long output through files and pipes."""

import os
import sys
import tempfile
import unittest

from harness.env import EXE_SUFFIX
from harness.reports import parse_report, source_line
from harness.spawn import run
from harness.texts import CRLF

BIN = os.environ.get("CONSOLE_RT_BIN", "")


def frame_program(name):
    path = os.path.join(BIN, "tests", "platform", "win32", name + EXE_SUFFIX)
    if not os.path.exists(path):
        raise unittest.SkipTest(f"{path} is not built")
    return path


class FramePrograms(unittest.TestCase):
    maxDiff = None

    def located(self, binary, stdin, code, text):
        """A run ends with `code` at a location whose source line holds text;
        a second run reports the same. Returns the location."""
        first, again = run(binary, stdin), run(binary, stdin)
        _, rep = parse_report(first.out)
        self.assertIsNotNone(rep, f"{stdin!r}: no report; {first!r}")
        self.assertEqual((code, code), (rep.code, first.rc), f"{stdin!r}: {first!r}")
        self.assertEqual(first.out, again.out, "the same report on every run")
        self.assertEqual(0, rep.segment, f"{rep!r} is not in the main block's segment")
        _, _, line = source_line(binary, rep)
        self.assertIn(text, line or "", f"{rep!r} names {line!r}")
        return rep.location

    def test_divide_error_at_the_division(self):
        binary = frame_program("divide_after_output")
        self.assertEqual((0, b"held -14" + CRLF), (run(binary, b"-100 7\r\n").rc, run(binary, b"-100 7\r\n").out))
        at = {self.located(binary, stdin, 200, "a / b") for stdin in (b"100 0\r\n", b"-2147483648 -1\r\n")}
        self.assertEqual(1, len(at), f"one division, one location: {at}")

    def test_each_site_has_its_own_location(self):
        binary = frame_program("two_checks")
        first = self.located(binary, b"1\r\n", 7, "rt_run_error(7)")
        second = self.located(binary, b"2\r\n", 8, "rt_io_check()")
        self.assertNotEqual(first, second)

    def test_calls_that_end_a_function_at_their_own_line(self):
        binary = frame_program("real6_checked")
        for stdin, code, text in [(b"x", 106, "rt_io_check()"), (b"11", 205, "return real6_add_checked(a, b)"),
                                  (b"12", 205, "return (real6_add_checked)(a, b)"),
                                  (b"13", 207, "return real6_sqrt(x)"), (b"14", 207, "return (real6_sqrt)(x)")]:
            with self.subTest(stdin=stdin):
                self.located(binary, stdin + CRLF, code, text)

    def test_stack_check(self):
        binary = frame_program("stack_check")
        for n, code in [(0, 0), (15000, 0), (16000, 202), (65024, 202)]:
            with self.subTest(n=n):
                if code:
                    self.located(binary, b"%d\r\n" % n, code, "rt_stack_check(")
                else:
                    self.assertEqual(0, run(binary, b"%d\r\n" % n).rc)

    def test_named_files(self):
        # Create, append past the Ctrl-Z (a seek and a write of nothing that
        # cuts the file), read back; the missing file's directory is missing
        # too, which Windows reports as path not found.
        binary = frame_program("named_files")
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "notes.txt")
            r = run(binary, b"Z:" + path.encode() + CRLF)
            with open(path, "rb") as f:
                self.assertEqual(b"onetwo" + CRLF, f.read())
        before, rep = parse_report(r.out)
        self.assertEqual((b"onetwo" + CRLF, 3, 3), (before, rep and rep.code, r.rc), f"{r!r}")

    def test_long_output_to_a_file_and_a_pipe(self):
        binary = frame_program("long_output")
        for n in (0, 1, 8, 2000, 20000):
            expected = b"".join(b"line %6d\r\n" % i for i in range(1, n + 1))
            for kind in ("file", "pipe"):
                with self.subTest(lines=n, stdout=kind):
                    r = run(binary, b"%d\r\n" % n, stdout_kind=kind)
                    self.assertEqual((0, expected), (r.rc, r.out))


if __name__ == "__main__":
    if not BIN:
        sys.exit("CONSOLE_RT_BIN is not set")
    unittest.main()
