"""circle, the real binary: redirected files, a terminal, the wrapped sums of
squares, and the locations of its checks and square roots."""

import unittest

from cases.circle import ANSWERS, FIRST, NOT_SAME, QUESTIONS, SAME, SECOND, lines
from harness.assertions import ProgramTest
from harness.spawn import Result, still_waiting
from harness.strace import inject, require_strace, write_fault_on_terminal
from harness.terminal import Terminal
from harness.texts import CRLF


class RedirectedFiles(ProgramTest):
    PROGRAM = "circle"

    def test_answers(self):
        for points, same in ANSWERS:
            with self.subTest(points=points):
                r = self.run_program(lines(*points))
                self.assertRun(r, QUESTIONS + (SAME if same else NOT_SAME), 0, f"(points {points})")

    def test_input_forms(self):
        cases = [
            (b"", SAME),                                       # no input: all coordinates 0
            (b"\x1a", SAME),
            (b"3\r\n4\r\n", NOT_SAME),                         # second point missing: (0, 0)
            (b"3\r\n4\r\n5\r\n0\r\n", SAME),                   # no Enter for the final wait
            (b"3 99\r\n4 x\r\n5\r\n0\r\n\r\n", SAME),          # the rest of each line is skipped
            (b"\r\n \r\n3\r\n\r\n4\r\n5\r\n\r\n\r\n0\r\n", SAME),  # empty lines before each number
            (b"3\n4\r\n5\r\n0\r\n", NOT_SAME),                 # LF is no line end: the 4 is lost
            (b"3\r4\r5\r0\r\r", SAME),                         # CR alone ends lines
            (b"3\r\n4\r\n\x1a5\r\n0\r\n", NOT_SAME),            # Ctrl-Z: the rest reads as 0
            (b"0" * 32 + b"3\r\n4\r\n5\r\n0\r\n", NOT_SAME),   # 32-byte cut: x1 = 0
        ]
        for kind in ("file", "pipe"):
            for data, outcome in cases:
                with self.subTest(stdin=kind, data=data):
                    r = self.run_program(data, stdin_kind=kind)
                    self.assertRun(r, QUESTIONS + outcome, 0, f"(stdin {kind} {data!r})")

    def test_final_wait_takes_one_line(self):
        for data, waits in ((lines(3, 4, 5, 0)[:-2], True), (lines(3, 4, 5, 0), False),
                            (lines(3, 4, 5, 0, 7), False), (lines(3, 4, 5)[:-2], True)):
            with self.subTest(data=data):
                waiting, r = still_waiting(self.binary, data)
                self.assertEqual(waits, waiting, f"circle with {data!r} on an open pipe; {r!r}")
                self.assertEqual(0, r.rc, f"{r!r}")

    def test_negative_sums_end_at_their_root(self):
        # The second point's root comes first.
        cases = [
            ((0, 0, 181, 3), "second"), ((3, 4, 128, 128), "second"), ((0, 0, -181, -181), "second"),
            ((182, 0, 181, 3), "second"), ((182, 0, 3, 4), "first"), ((128, 128, 0, 0), "first"),
            ((181, 3, 128, 127), "first"), ((0, 200, 0, 0), "first"),
        ]
        at = {"first": set(), "second": set()}
        for points, root in cases:
            with self.subTest(points=points):
                rep = self.assertFails(self.run_program(lines(*points)), QUESTIONS, 207, f"(points {points})")
                at[root].add(rep.location)
        self.assertEqual(1, len(at["first"]), f"one location for the first root: {at}")
        self.assertEqual(1, len(at["second"]), f"one location for the second root: {at}")
        self.assertNotEqual(at["first"], at["second"], "the two roots report the same location")

    def test_malformed_coordinate(self):
        shown = [FIRST + b"x1=", FIRST + b"x1=y1=", FIRST + b"x1=y1=" + SECOND + b"x2=",
                 FIRST + b"x1=y1=" + SECOND + b"x2=y2="]
        locations = []
        for position in range(4):
            found = set()
            for bad in ("abc", "4x", "1.5", "-", "99999999999", "$"):
                points = ["3", "4", "5", "0"]
                points[position] = bad
                with self.subTest(points=points):
                    rep = self.assertFails(self.run_program(lines(*points)), shown[position], 106,
                                           f"(points {points})")
                    found.add(rep.location)
            self.assertEqual(1, len(found), f"coordinate {position + 1}: {found}")
            locations.append(found.pop())
        self.assertEqual(4, len(set(locations)), f"each read has its own check: {locations}")


    def test_stream_faults(self):
        r = self.run_program(lines("abc", 4, 5, 0))
        read_x1 = self.assertFails(r, FIRST + b"x1=", 106).location
        self.assertStreamFaults(lines(3, 4, 5, 0), QUESTIONS + SAME, FIRST + b"x1=", read_x1)


class Locations(ProgramTest):
    PROGRAM = "circle"

    def test_in_the_main_block(self):
        self.assertMainBlock(*(self.run_program(lines(*p)) for p in (("abc",), (3, 4, 181, 3), (182, 0, 3, 4))))

    def test_same_location_every_run(self):
        outs = {self.run_program(lines(3, 4, 181, 3)).out for _ in range(3)}
        self.assertEqual(1, len(outs), f"three runs: {outs}")

    def test_every_site_has_its_own_location(self):
        good = lines(3, 4, 5, 0)
        written = [FIRST, b"x1=", b"y1=", SECOND, b"x2=", b"y2=", CRLF]
        sites = []

        def write_fails(name, n):
            r = write_fault_on_terminal(self.binary, good, n)
            sites.append((name, self.assertFails(r, b"".join(written[:n - 1]), 160, f"(write {n} fails)"),
                          "rt_io_check"))

        def read_fails(name, position):
            points = ["3", "4", "5", "0"]
            points[position] = "abc"
            shown = b"".join(written[:[2, 3, 5, 6][position]])
            sites.append((name, self.assertFails(self.run_program(lines(*points)), shown, 106), "rt_io_check"))

        require_strace()
        write_fails("first heading", 1)
        write_fails("x1=", 2)
        read_fails("read x1", 0)
        write_fails("y1=", 3)
        read_fails("read y1", 1)
        write_fails("second heading", 4)
        write_fails("x2=", 5)
        read_fails("read x2", 2)
        write_fails("y2=", 6)
        read_fails("read y2", 3)
        write_fails("empty line", 7)
        sites.append(("second root", self.assertFails(self.run_program(lines(0, 0, 181, 3)), QUESTIONS, 207),
                      "real6_sqrt"))
        sites.append(("first root", self.assertFails(self.run_program(lines(182, 0, 3, 4)), QUESTIONS, 207),
                      "real6_sqrt"))
        r = write_fault_on_terminal(self.binary, good, 8)
        sites.append(("answer", self.assertFails(r, QUESTIONS, 160, "(answer write fails)"), "rt_io_check"))
        r = self.run_program(lines(3, 4, 5, 0)[:-2], wrapper=inject("read", "stdin", when="2"))
        sites.append(("final wait", self.assertFails(r, QUESTIONS + SAME, 161), "rt_io_check"))
        self.assertCheckSites(sites)


class OnATerminal(ProgramTest):
    PROGRAM = "circle"

    def test_session(self):
        screen = b""
        with Terminal([self.binary]) as t:
            for before, prompt, typed in ((FIRST, b"x1=", b"3"), (b"", b"y1=", b"4"), (SECOND, b"x2=", b"5"),
                                          (b"", b"y2=", b"-0")):
                screen += before + prompt
                self.assertPrompted(t, screen)
                t.type(typed + b"\n")
                screen += typed + b"\n"
            self.assertEnterEnds(t, screen + CRLF + SAME)

    def test_break_while_reading(self):
        with Terminal([self.binary]) as t:
            t.read_until(FIRST + b"x1=")
            t.type(b"3\n")
            t.read_until(b"y1=")
            self.assertBreakEnds(t)

    def test_negative_sum(self):
        with Terminal([self.binary]) as t:
            for prompt, typed in ((b"x1=", b"1"), (b"y1=", b"1"), (b"x2=", b"128"), (b"y2=", b"128")):
                t.read_until(prompt)
                t.type(typed + b"\n")
            rc = t.finish()
        screen = FIRST + b"x1=1\ny1=1\n" + SECOND + b"x2=128\ny2=128\n" + CRLF
        self.assertFails(Result(rc, t.screen, b"", []), screen, 207)


if __name__ == "__main__":
    unittest.main()
