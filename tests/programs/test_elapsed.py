"""elapsed, the real binary: redirected files, pipes, a terminal, faults,
locations of its checks, and what it links and allocates."""

import os
import shutil
import subprocess
import tempfile
import unittest

from cases.elapsed import ANSWERS, MALFORMED, PROMPT, answer, dialogue
from harness.assertions import ProgramTest
from harness.env import SANITIZE, TIMEOUT, require_native
from harness.reports import parse_report, report_line
from harness.spawn import Result, run_pipe_pieces, still_waiting
from harness.strace import inject, require_strace, write_fault_on_terminal
from harness.terminal import Terminal
from harness.texts import CRLF
from harness.waits import wait_blocked_in_read

class RedirectedFiles(ProgramTest):
    PROGRAM = "elapsed"

    def test_answers(self):
        for typed, h, m in ANSWERS:
            with self.subTest(typed=typed):
                r = self.run_program(typed.encode() + CRLF + CRLF)
                self.assertRun(r, dialogue(h, m), 0, f"(typed {typed!r})")

    def test_malformed_number_ends_after_prompt(self):
        locations = set()
        for typed in MALFORMED:
            with self.subTest(typed=typed):
                r = self.run_program(typed.encode("latin-1") + CRLF + CRLF)
                rep = self.assertFails(r, PROMPT, 106, f"(typed {typed!r})")
                locations.add(rep.location)
        self.assertEqual(1, len(locations), f"one check, one location: {locations}")

    def test_input_forms(self):
        # input bytes -> (hours, minutes); stdin as a regular file and as a pipe
        cases = [
            (b"", 0, 0),                                   # no input at all
            (b"\x1a", 0, 0),                               # Ctrl-Z ends the data
            (b"\x1a3700\r\n", 0, 0),                       # ... and stays unread
            (b"  \r\n", 0, 0),                             # blanks, then end of data
            (b"  \r\n\r\n\r\n 3700\r\n\r\n", 1, 61),       # blanks and empty lines first
            (b"\t\x01\x0b\x0c 3700\r\n", 1, 61),           # any control byte is a blank
            (b"3700", 1, 61),                              # no line end at all
            (b"3700\x1a", 1, 61),                          # Ctrl-Z ends the token
            (b"3700 abc\r\n\r\n", 1, 61),                  # rest of the line skipped
            (b"3700\tabc def\r\n", 1, 61),
            (b"3700\n60\r\n", 1, 61),                      # a lone LF is no line end
            (b"3700\r7200\r", 1, 61),                      # CR alone ends a line
            (b"3700\r\nsecond line\r\nthird\r\n", 1, 61),
            (b"0" * 32 + b"5\r\n", 0, 0),                  # only 32 bytes are converted
            (b"0" * 32 + b"x\r\n", 0, 0),                  # ... the rest is never parsed
            (b"0" * 29 + b"12\r\n", 0, 0),                 # 31 bytes
            (b"0" * 28 + b"3700\r\n", 1, 61),              # 32 bytes exactly
            (b" " * 200 + b"3700\r\n", 1, 61),             # blanks over two fills
            (b"\r\n" * 100 + b"3700\r\n", 1, 61),
        ]
        for kind in ("file", "pipe"):
            for data, h, m in cases:
                with self.subTest(stdin=kind, data=data):
                    r = self.run_program(data, stdin_kind=kind)
                    self.assertRun(r, dialogue(h, m), 0, f"(stdin {kind} {data!r})")

    def test_stdout_to_pipe(self):
        r = self.run_program(b"3700\r\n\r\n", stdin_kind="pipe", stdout_kind="pipe")
        self.assertRun(r, dialogue(1, 61), 0)
        r = self.run_program(b"abc\r\n", stdin_kind="pipe", stdout_kind="pipe")
        self.assertFails(r, PROMPT, 106)

    def test_non_blocking_pipes(self):
        # Descriptors left non-blocking by the parent: the program still waits.
        import fcntl
        r_in, w_in = os.pipe()
        r_out, w_out = os.pipe()
        for fd in (r_in, w_out):
            fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
        p = subprocess.Popen([self.binary], stdin=r_in, stdout=w_out)
        os.close(r_in)
        os.close(w_out)
        wait_blocked_in_read(p.pid)  # it met the empty pipe
        os.write(w_in, b"3700\r\n\r\n")
        os.close(w_in)
        out = b""
        while chunk := os.read(r_out, 4096):
            out += chunk
        os.close(r_out)
        self.assertEqual(p.wait(timeout=TIMEOUT), 0)
        self.assertEqual(out, dialogue(1, 61))

    def test_token_split_over_reads(self):
        # Each piece arrives in its own read of the pipe.
        for pieces in ([b"37", b"00\r\n"], [b"3", b"7", b"0", b"0", b"\r", b"\n"], [b"  ", b"\r\n", b"3700"]):
            with self.subTest(pieces=pieces):
                r = run_pipe_pieces(self.binary, pieces)
                self.assertRun(r, dialogue(1, 61), 0, f"(pieces {pieces!r})")

    def test_final_wait_takes_one_line(self):
        # The input pipe stays open: the run ends only if the final wait found
        # a line end (or Ctrl-Z) in what was sent.
        cases = [
            (b"3700\r\n", True),
            (b"3700\r\n\r\n", False),
            (b"3700\r\nsecond line\r\n", False),
            (b"3700\r\n\x1a", False),
            (b"\x1a", False),
            (b"3700 abc\r\n", True),       # the rest of the number's line is not the next line
            (b"3700\n\r\n", True),         # LF is skipped; the CR LF ends the number's line
            (b"3700\r\n\n", True),         # a lone LF does not end the wait
            (b"3700\r\nabc", True),
            (b"\r\n\r\n", True),           # still waiting for the number
        ]
        for data, waits in cases:
            with self.subTest(data=data):
                waiting, r = still_waiting(self.binary, data)
                self.assertEqual(waits, waiting,
                                 f"elapsed with {data!r} on an open pipe: "
                                 f"{'ended' if not waiting else 'kept waiting'}; {r!r}")
                self.assertEqual(0, r.rc, f"{r!r}")

    def test_final_wait_consumes_its_line_and_no_further(self):
        # The shared file offset shows how much of a regular file the run
        # consumed: what the fills read and the dialogue did not use goes back.
        tail = b"tail\r\n" * 60
        cases = [
            (b"3700\r\nsecond\r\n" + tail, 14),
            (b"3700\r\n" + b"x" * 150 + b"\r\n" + tail, 158),
            (b"3700\r\n" + b"x" * 121 + b"\r" + b"\n" + tail, 129),  # LF first of the next fill
            (b"\r\n" * 70 + b"3700\r\n\r\n" + tail, 148),
        ]
        for data, offset in cases:
            with self.subTest(data=data[:40]):
                r = self.run_program(data)
                self.assertRun(r, dialogue(1, 61), 0)
                self.assertEqual(offset, r.stdin_offset, "bytes of standard input read")


class Locations(ProgramTest):
    PROGRAM = "elapsed"

    def test_report_line_and_source(self):
        first = self.run_program(b"abc\r\n")
        rep = self.assertFails(first, PROMPT, 106)
        self.assertBytes(PROMPT + report_line(106, rep.location), first.out)
        again = self.run_program(b"12abc\r\n")
        self.assertBytes(first.out, again.out, "report of a second run")
        self.assertAtCall(rep, "rt_io_check")

    def test_in_the_main_block(self):
        self.assertMainBlock(self.run_program(b"abc\r\n"), self.run_program(b"3700\r\n\r\n", stdin_kind="closed"))

    def test_every_check_has_its_own_location(self):
        # The writes to a terminal go out at each statement end: failing the
        # first, second and third one fails the checks of statements 2, 5, 6.
        good = b"3700\r\n\r\n"
        sites = [
            ("prompt", self.assertFails(write_fault_on_terminal(self.binary, good, 1), b"", 160), "rt_io_check"),
            ("read k", self.assertFails(self.run_program(b"abc\r\n"), PROMPT, 106), "rt_io_check"),
            ("empty line", self.assertFails(write_fault_on_terminal(self.binary, good, 2), PROMPT, 160),
             "rt_io_check"),
            ("answer", self.assertFails(write_fault_on_terminal(self.binary, good, 3), PROMPT + CRLF, 160),
             "rt_io_check"),
            ("final wait", self.assertFails(self.run_program(b"3700\r\n", wrapper=inject("read", "stdin", when="2")),
                                            dialogue(1, 61), 161), "rt_io_check"),
        ]
        self.assertCheckSites(sites)


class Faults(ProgramTest):
    PROGRAM = "elapsed"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        _, rep = parse_report(subprocess.run([cls.binary], input=b"abc\r\n", capture_output=True,
                                             timeout=TIMEOUT).stdout)
        cls.read_check = rep.location  # the check after the read of k

    def check(self, name, result, out, rc):
        self.assertBytes(out, result.out, "standard output", f"({name})")
        self.assertEqual(rc, result.rc, f"elapsed ({name}): exit code; {result!r}")
        self.assertEqual(b"", result.err, f"elapsed ({name}): standard error")

    def test_faults(self):
        good, bad = b"3700\r\n\r\n", b"abc\r\n"
        full = dialogue(1, 61)
        failed_read = PROMPT + report_line(106, self.read_check)
        cases = [
            # name, input, run options, standard output, exit code
            ("stdin closed", good, dict(stdin_kind="closed"), PROMPT + report_line(6, self.read_check), 6),
            ("stdin a directory", good, dict(stdin_kind="dir"), PROMPT + report_line(5, self.read_check), 5),
            ("stdout closed", good, dict(stdout_kind="closed"), b"", 6),
            ("stdout closed, bad number", bad, dict(stdout_kind="closed"), b"", 106),
            ("stdout /dev/full", good, dict(stdout_kind="/dev/full"), b"", 160),
            ("stdout /dev/null", good, dict(stdout_kind="/dev/null"), b"", 0),
            ("reader gone", good, dict(stdout_kind="broken-pipe"), b"", 160),
            ("reader gone, bad number", bad, dict(stdout_kind="broken-pipe"), b"", 106),
            ("file size limit 30", good, dict(fsize=30), full[:30], 101),
            ("file size limit 0", good, dict(fsize=0), b"", 101),
            ("file size limit 30, bad number", bad, dict(fsize=30), failed_read[:30], 106),
            ("file size limit 10, bad number", bad, dict(fsize=10), failed_read[:10], 106),
            ("file size limit exactly met", good, dict(fsize=len(full)), full, 0),
        ]
        for name, data, options, out, rc in cases:
            with self.subTest(name):
                self.check(name, self.run_program(data, **options), out, rc)

    def test_injected_faults(self):
        require_strace()
        good, bad = b"3700\r\n\r\n", b"abc\r\n"
        cases = [
            ("first read EIO", good, inject("read", "stdin"), PROMPT + report_line(161, self.read_check), 161),
            ("final write EIO", good, inject("write", "stdout"), b"", 160),
            ("final write ENOSPC", good, inject("write", "stdout", "ENOSPC"), b"", 101),
            ("final write EIO, bad number", bad, inject("write", "stdout"), report_line(106, self.read_check), 106),
            ("every write EIO, bad number", bad, inject("write", "stdout", when="1+"), b"", 106),
        ]
        for name, data, wrapper, out, rc in cases:
            with self.subTest(name):
                self.check(name, self.run_program(data, wrapper=wrapper), out, rc)


class OnATerminal(ProgramTest):
    PROGRAM = "elapsed"

    def test_session(self):
        with Terminal([self.binary]) as t:
            self.assertPrompted(t, PROMPT)
            t.type(b"3700\n")
            self.assertEnterEnds(t, PROMPT + b"3700\n" + CRLF + answer(1, 61))

    def test_malformed_number(self):
        with Terminal([self.binary]) as t:
            t.read_until(PROMPT)
            t.type(b"12abc\n")
            rc = t.finish()
            rep = self.assertFails(Result(rc, t.screen, b"", []), PROMPT + b"12abc\n", 106)
            self.assertAtCall(rep, "rt_io_check")

    def test_break_while_waiting_for_the_number(self):
        with Terminal([self.binary]) as t:
            t.read_until(PROMPT)  # no pause: a break just before the read must not be lost
            self.assertBreakEnds(t)

    def test_break_while_waiting_for_enter(self):
        with Terminal([self.binary]) as t:
            t.read_until(PROMPT)
            t.type(b"3700\n")
            t.read_until(answer(1, 61))
            self.assertBreakEnds(t)

    def test_break_writes_waiting_output(self):
        # Standard output a regular file: the dialogue waits in the buffer
        # until the end, and a break must write it.
        for typed, out in ((b"", PROMPT), (b"3700\n", dialogue(1, 61))):
            with self.subTest(typed=typed), tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "stdout")
                with Terminal([self.binary], stdout=path) as t:
                    n = wait_blocked_in_read(t.proc.pid)
                    if typed:
                        t.type(typed)
                        wait_blocked_in_read(t.proc.pid, n + 1)
                    with open(path, "rb") as f:
                        self.assertEqual(b"", f.read(), "nothing written before the end")
                    t.type(b"\x03")
                    rc = t.finish()
                self.assertEqual(255, rc)
                with open(path, "rb") as f:
                    self.assertBytes(out, f.read(), "standard output file after Ctrl-C")


class RunTime(ProgramTest):
    PROGRAM = "elapsed"

    def test_links_libc_only(self):
        if SANITIZE:
            self.skipTest("sanitizer build links its run-time libraries")
        require_native("ldd")
        if shutil.which("ldd") is None:
            self.skipTest("ldd is not installed")
        r = subprocess.run(["ldd", self.binary], capture_output=True, text=True, timeout=TIMEOUT)
        libs = sorted(line.split()[0] for line in r.stdout.splitlines() if line.strip())
        others = [lib for lib in libs if not (lib.startswith("linux-vdso") or lib.startswith("libc.so")
                                              or "ld-linux" in lib)]
        self.assertEqual([], others, f"ldd {self.binary}:\n{r.stdout}")
        self.assertTrue(any(lib.startswith("libc.so") for lib in libs), r.stdout)

    def test_no_heap_allocation(self):
        if SANITIZE:
            self.skipTest("valgrind does not run sanitizer builds")
        require_native("valgrind")
        if shutil.which("valgrind") is None:
            self.skipTest("valgrind is not installed")
        for data in (b"3700\r\n\r\n", b"abc\r\n"):
            with self.subTest(data=data), tempfile.TemporaryFile() as out:
                r = subprocess.run(["valgrind", "--error-exitcode=1", "--leak-check=full", self.binary],
                                   input=data, stdout=out, stderr=subprocess.PIPE, timeout=120)
                log = r.stderr.decode(errors="replace")
                self.assertIn("total heap usage: 0 allocs", log, log)
                self.assertIn("in use at exit: 0 bytes in 0 blocks", log, log)
                self.assertEqual(0 if data.startswith(b"3700") else 106, r.returncode, log)


if __name__ == "__main__":
    unittest.main()
