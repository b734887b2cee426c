"""The base of one program's tests and its assertions on bytes, exit codes,
reports, screens and check sites."""

import os
import unittest

from harness import env
from harness.reports import parse_report, report_line, source_line
from harness.spawn import run
from harness.texts import show

class ProgramTest(unittest.TestCase):
    """Base for one program's tests. PROGRAM names the binary; the whole class
    is skipped while it is not built."""

    PROGRAM = None
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.binary = env.require_program(cls.PROGRAM)

    def run_program(self, stdin=b"", **kw):
        return run(self.binary, stdin, **kw)

    def assertBytes(self, expected, actual, what="output", context=""):
        if expected == actual:
            return
        i = next((k for k, (a, b) in enumerate(zip(expected, actual)) if a != b),
                 min(len(expected), len(actual)))
        self.fail(f"{self.PROGRAM}: {what} differs at byte {i}{' ' + context if context else ''}\n"
                  f"  expected {show(expected)}\n"
                  f"  actual   {show(actual)}")

    def assertRun(self, result, out, rc, context=""):
        """Exact standard output, exit code and an empty standard error."""
        self.assertBytes(out, result.out, "standard output", context)
        self.assertEqual(rc, result.rc, f"{self.PROGRAM}: exit code {context}; {result!r}")
        self.assertEqual(b"", result.err, f"{self.PROGRAM}: standard error {context}")

    def assertFails(self, result, dialogue, code, context=""):
        """The dialogue bytes, then a report with code, exit code mod 256.
        Returns the Report. (Its segment is checked by assertMainBlock.)"""
        before, rep = parse_report(result.out)
        if rep is None:
            self.fail(f"{self.PROGRAM}: no report line at the end {context}\n"
                      f"  output {show(result.out)}\n  exit {result.rc}")
        self.assertBytes(dialogue, before, "output before the report", context)
        self.assertEqual(code, rep.code, f"{self.PROGRAM}: report code {context}; {result!r}")
        self.assertEqual(code % 256, result.rc, f"{self.PROGRAM}: exit code {context}; {result!r}")
        self.assertEqual(b"", result.err, f"{self.PROGRAM}: standard error {context}")
        return rep

    def assertPrompted(self, t, screen):
        """The terminal shows exactly screen and nothing more comes while the
        program waits for input."""
        self.assertBytes(screen, t.read_until(screen), "screen")
        self.assertBytes(b"", t.quiet_for(0.15), "screen while the program waits")
        self.assertIsNone(t.proc.poll(), f"{self.PROGRAM} ended while it should wait for input")

    def assertEnterEnds(self, t, screen):
        """After screen the program waits for Enter, and Enter ends it with 0."""
        self.assertPrompted(t, screen)
        t.type(b"\n")
        rc = t.finish()
        self.assertBytes(screen + b"\n", t.screen, "whole screen")
        self.assertEqual(0, rc, f"{self.PROGRAM}: exit code after Enter")

    def assertBreakEnds(self, t):
        """Ctrl-C now ends the program with 255 and shows nothing but its echo."""
        n = len(t.screen)
        t.type(b"\x03")
        rc = t.finish()
        self.assertEqual(255, rc, f"{self.PROGRAM}: exit code after Ctrl-C; screen {t.screen!r}")
        self.assertIn(t.screen[n:], (b"", b"^C", b"\x03"), "after Ctrl-C only its echo may appear")

    def assertStreamFaults(self, good, full, before_read, read_check):
        """The faults of the standard streams on a whole run: good is an input
        that ends with 0 and writes full; before_read is what precedes the
        first read, whose check is at read_check."""
        cases = [
            ("stdin closed", dict(stdin_kind="closed"), before_read + report_line(6, read_check), 6),
            ("stdin a directory", dict(stdin_kind="dir"), before_read + report_line(5, read_check), 5),
            ("stdout closed", dict(stdout_kind="closed"), b"", 6),
            ("reader gone", dict(stdout_kind="broken-pipe"), b"", 160),
            ("stdout /dev/full", dict(stdout_kind="/dev/full"), b"", 160),
            ("file size limit one byte short", dict(fsize=len(full) - 1), full[:-1], 101),
        ]
        self.assertRunsOf(good, cases)

    def assertRunsOf(self, stdin, cases):
        """cases: (name, options of run(), standard output, exit code); each
        run of stdin with those options writes that output, nothing to
        standard error, and ends with that code."""
        for name, options, out, rc in cases:
            with self.subTest(name):
                r = self.run_program(stdin, **options)
                self.assertBytes(out, r.out, "standard output", f"({name})")
                self.assertEqual(rc, r.rc, f"{self.PROGRAM} ({name}): exit code; {r!r}")
                self.assertEqual(b"", r.err, f"{self.PROGRAM} ({name}): standard error")

    def assertMainBlock(self, *results):
        """Each run ended with a report located in the main block: segment
        0000, and an offset that is not 0000:0000 (nil)."""
        for r in results:
            _, rep = parse_report(r.out)
            self.assertIsNotNone(rep, f"{self.PROGRAM}: no report; {r!r}")
            self.assertEqual(0, rep.segment, f"{self.PROGRAM}: {rep!r} is not in segment 0000")
            self.assertNotEqual(0, rep.offset, f"{self.PROGRAM}: {rep!r} is nil")

    def assertCheckSites(self, sites):
        """sites: (name, Report, callee) in the order of the source. Every
        site has its own location, each names a line of main.cpp holding its
        callee, and the lines follow the given order."""
        locations = {name: rep.location for name, rep, _ in sites}
        self.assertEqual(len(sites), len(set(locations.values())),
                         f"{self.PROGRAM}: one location per check site: {locations}")
        lines = [(name, self.assertAtCall(rep, callee)) for name, rep, callee in sites]
        numbers = [n for _, n in lines]
        self.assertEqual(sorted(set(numbers)), numbers,
                         f"{self.PROGRAM}: source lines of the check sites, in order: {lines}")
        return dict(lines)

    def assertAtCall(self, report, callee):
        """The reported location names a line of this program's main.cpp that
        holds the call to callee."""
        path, n, text = source_line(self.binary, report)
        self.assertEqual(os.path.join("programs", self.PROGRAM, "main.cpp"),
                         os.path.join(*path.split(os.sep)[-3:]),
                         f"{report!r}: addr2line names {path}:{n}")
        self.assertIsNotNone(text, f"{report!r}: {path}:{n} is no line of the file")
        self.assertIn(callee, text, f"{report!r}: {path}:{n} is {text!r}")
        return n
