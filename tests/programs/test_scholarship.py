"""scholarship, the real binary: the classes at and around both thresholds,
the accepted and failing number forms, a terminal, and its check sites."""

import unittest

from cases.scholarship import ANSWERS, HIGH, MALFORMED, NONE, ORDINARY, PROMPT, dialogue
from harness.assertions import ProgramTest
from harness.spawn import still_waiting
from harness.strace import inject, require_strace, write_fault_on_terminal
from harness.terminal import Terminal
from harness.texts import CRLF


class RedirectedFiles(ProgramTest):
    PROGRAM = "scholarship"

    def test_answers(self):
        for typed, answer in ANSWERS:
            with self.subTest(typed=typed):
                r = self.run_program(typed.encode() + CRLF + CRLF)
                self.assertRun(r, dialogue(answer), 0, f"(typed {typed!r})")

    def test_malformed_number_ends_after_prompt(self):
        locations = set()
        for typed in MALFORMED:
            with self.subTest(typed=typed):
                r = self.run_program(typed.encode("latin-1") + CRLF + CRLF)
                locations.add(self.assertFails(r, PROMPT, 106, f"(typed {typed!r})").location)
        self.assertEqual(1, len(locations), f"one check, one location: {locations}")

    def test_input_forms(self):
        cases = [
            (b"", NONE), (b"\x1a", NONE), (b"\x1a4.5\r\n", NONE), (b"  \r\n", NONE),
            (b"\r\n  \r\n\r\n 4.5\r\n\r\n", HIGH),            # blanks and empty lines first
            (b"\t\x01 4.5\r\n", HIGH),
            (b"4.5 abc\r\n\r\n", HIGH), (b"4.5\tx y\r\n", HIGH),
            (b"4.5", HIGH), (b"4.5\x1a", HIGH), (b"4.5\r", HIGH),
            (b"4.5\n3\r\n", HIGH), (b"4.5\r\nabc\r\n", HIGH),  # the next line is never a number
            (b"0" * 61 + b"4.5" + b"zzzzzz\r\n", HIGH),       # a 70-byte word: its first 64 bytes
            (b"0" * 62 + b"4.5\r\n", ORDINARY),                # first 64 bytes: 62 zeros, "4."
            (b" " * 300 + b"4.5\r\n", HIGH),
        ]
        for kind in ("file", "pipe"):
            for data, answer in cases:
                with self.subTest(stdin=kind, data=data):
                    r = self.run_program(data, stdin_kind=kind)
                    self.assertRun(r, dialogue(answer), 0, f"(stdin {kind} {data!r})")

    def test_final_wait_takes_one_line(self):
        for data, waits in ((b"4.5\r\n", True), (b"4.5\r\n\r\n", False), (b"4.5\r\nsecond\r\n", False),
                            (b"4.5\r\n\x1a", False), (b"4.5 x\r\n", True), (b"4.5\n\r\n", True),
                            (b"\r\n", True)):
            with self.subTest(data=data):
                waiting, r = still_waiting(self.binary, data)
                self.assertEqual(waits, waiting, f"scholarship with {data!r} on an open pipe; {r!r}")
                self.assertEqual(0, r.rc, f"{r!r}")

    def test_stream_faults(self):
        read_s = self.assertFails(self.run_program(b"abc\r\n"), PROMPT, 106).location
        self.assertStreamFaults(b"4.5\r\n\r\n", dialogue(HIGH), PROMPT, read_s)


class Locations(ProgramTest):
    PROGRAM = "scholarship"

    def test_in_the_main_block(self):
        self.assertMainBlock(self.run_program(b"abc\r\n"), self.run_program(b"", stdin_kind="dir"))

    def test_same_location_every_run(self):
        outs = {self.run_program(b"1E39\r\n").out for _ in range(3)}
        self.assertEqual(1, len(outs), f"three runs: {outs}")

    def write_fails(self, typed, n, shown):
        r = write_fault_on_terminal(self.binary, typed + b"\r\n\r\n", n)
        return self.assertFails(r, shown, 160, f"(typed {typed!r}, write {n} fails)")

    def test_every_check_has_its_own_location(self):
        require_strace()
        r = self.run_program(b"4.5\r\n", wrapper=inject("read", "stdin", when="2"))
        self.assertCheckSites([
            ("prompt", self.write_fails(b"4.5", 1, b""), "rt_io_check"),
            ("read S", self.assertFails(self.run_program(b"abc\r\n"), PROMPT, 106), "rt_io_check"),
            ("empty line", self.write_fails(b"4.5", 2, PROMPT), "rt_io_check"),
            ("answer", self.write_fails(b"4.5", 3, PROMPT + CRLF), "rt_io_check"),
            ("final wait", self.assertFails(r, dialogue(HIGH), 161), "rt_io_check"),
        ])

    def test_each_answer_has_its_own_check(self):
        require_strace()
        sites = [("empty line", self.write_fails(b"4.5", 2, PROMPT), "rt_io_check")]
        sites += [(name, self.write_fails(typed, 3, PROMPT + CRLF), "rt_io_check")
                  for name, typed in (("increased", b"4.5"), ("ordinary", b"4"), ("none", b"3"))]
        r = self.run_program(b"4.5\r\n", wrapper=inject("read", "stdin", when="2"))
        sites.append(("final wait", self.assertFails(r, dialogue(HIGH), 161), "rt_io_check"))
        self.assertCheckSites(sites)


class OnATerminal(ProgramTest):
    PROGRAM = "scholarship"

    def test_session(self):
        for typed, answer in ((b"4.5", HIGH), (b"4", ORDINARY), (b"  -5 x", NONE)):
            with self.subTest(typed=typed), Terminal([self.binary]) as t:
                self.assertPrompted(t, PROMPT)
                t.type(typed + b"\n")
                self.assertEnterEnds(t, PROMPT + typed + b"\n" + CRLF + answer)

    def test_break_while_reading(self):
        with Terminal([self.binary]) as t:
            t.read_until(PROMPT)
            self.assertBreakEnds(t)


if __name__ == "__main__":
    unittest.main()
