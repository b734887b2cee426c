"""The POSIX layer in ordinary Unix use, on the real binaries: appending
redirections, one file for both standard handles, long output meeting an I/O
error, SIGTERM and SIGHUP at a prompt, Ctrl-D and Ctrl-C."""

import os
import signal
import subprocess
import tempfile
import time
import unittest

from cases import dialogue, elapsed
from harness.env import BIN_DIR, TIMEOUT, require_program
from harness.reports import REPORT_RE
from harness.spawn import child_setup, run
from harness.strace import inject, require_strace
from harness.terminal import Terminal
from harness.waits import POLLS, blocked_in, wait_blocked_in_read

PROMPT = elapsed.PROMPT
DIALOGUE = elapsed.dialogue(1, 61)  # elapsed, 3700


def frame_program(name):
    path = os.path.join(BIN_DIR, "tests", name)
    if not os.access(path, os.X_OK):
        raise unittest.SkipTest(f"{path} is not built")
    return path


def wait_blocked_in_write(pid):
    """Waits until the process sleeps in a write or in the poll before one:
    with no input to wait for, only a full pipe makes it sleep."""
    deadline = time.monotonic() + TIMEOUT
    while not blocked_in(pid, ("write",) + POLLS):
        if time.monotonic() > deadline:
            raise AssertionError(f"process {pid} never came to wait on its output")
        time.sleep(0.005)


def lines(n):
    """What long_output writes for n."""
    return b"".join(b"line %6d\r\n" % i for i in range(1, n + 1))


class Appending(unittest.TestCase):
    def test_prog_appended_to_a_log_keeps_the_log(self):
        # (program, input, what it writes); long_output with 0 writes nothing,
        # so its only write at close is one of zero bytes.
        cases = [(frame_program("long_output"), b"0\r\n", b""),
                 (frame_program("long_output"), b"20\r\n", lines(20)),
                 (require_program("elapsed"), b"3700\r\n\r\n", DIALOGUE)]
        for binary, stdin, written in cases:
            with self.subTest(program=os.path.basename(binary), stdin=stdin), \
                    tempfile.TemporaryDirectory() as d:
                log = os.path.join(d, "log")
                with open(log, "wb") as f:
                    f.write(b"earlier\r\n")
                out = os.open(log, os.O_WRONLY | os.O_APPEND)  # as the shell's >>
                try:
                    p = subprocess.run([binary], input=stdin, stdout=out, timeout=TIMEOUT)
                finally:
                    os.close(out)
                with open(log, "rb") as f:
                    self.assertEqual((p.returncode, f.read()), (0, b"earlier\r\n" + written))


class OneFileForBothHandles(unittest.TestCase):
    def test_output_lands_after_the_one_fill_that_was_read(self):
        # prog 1<>f 0<&1: one open file description, one offset. The fill
        # reads 128 bytes, then the output goes out at close, at offset 128.
        elapsed = require_program("elapsed")
        data = b"3700\r\n\r\n" + b"." * 200
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "f")
            with open(path, "wb") as f:
                f.write(data)
            fd = os.open(path, os.O_RDWR)
            try:
                p = subprocess.run([elapsed], stdin=fd, stdout=fd, timeout=TIMEOUT)
            finally:
                os.close(fd)
            with open(path, "rb") as f:
                got = f.read()
        expected = data[:128] + DIALOGUE + data[128 + len(DIALOGUE):]
        self.assertEqual((p.returncode, got), (0, expected))


class LongOutputMeetsAnError(unittest.TestCase):
    def test_the_failing_write_ends_the_run(self):
        # 200 lines of 13 bytes to a file, the n-th write failing with EIO:
        # the blocks before it are in the file, then what the failing
        # statement had put after that block before it saw the failure
        # (written at close), then the report of the write fault.
        require_strace()
        binary, full = frame_program("long_output"), lines(200)
        for n in (1, 3, 20):
            with self.subTest(failing_write=n):
                r = run(binary, b"200\r\n", wrapper=inject("write", "stdout", when=str(n)))
                self.assertEqual(r.rc, 160, r)
                before, m = r.out[:128 * (n - 1)], REPORT_RE.search(r.out)
                self.assertEqual(before, full[:128 * (n - 1)])
                self.assertTrue(m and m.group(1) == b"160", r.out[-40:])
                leftover = r.out[128 * (n - 1):m.start()]
                self.assertLess(len(leftover), 13)
                self.assertTrue(full[128 * n:].startswith(leftover), leftover)


class EndingSignals(unittest.TestCase):
    def signalled_at_prompt(self, sig, ignored=False):
        """elapsed waiting at its prompt (input a pipe held open, output a
        file) is sent sig. Returns (exit code, the file)."""
        elapsed = require_program("elapsed")
        setup = child_setup()

        def preexec():
            setup()
            signal.signal(sig, signal.SIG_IGN if ignored else signal.SIG_DFL)

        with tempfile.TemporaryFile() as out:
            proc = subprocess.Popen([elapsed], stdin=subprocess.PIPE, stdout=out,
                                    preexec_fn=preexec)
            try:
                wait_blocked_in_read(proc.pid)
                os.kill(proc.pid, sig)
                if ignored:
                    proc.stdin.close()  # the run goes on to its end
                rc = proc.wait(timeout=TIMEOUT)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
            out.seek(0)
            return rc, out.read()

    def test_the_prompt_is_written_and_the_run_dies_of_the_signal(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                self.assertEqual(self.signalled_at_prompt(sig), (-sig, PROMPT))

    def test_a_reader_that_takes_nothing_does_not_keep_the_run_alive(self):
        # elapsed's output a pipe that is full and that nobody reads. Waiting
        # at its prompt, or after a run-time error in the termination's write
        # of the prompt: what is left to write (the prompt, then the report)
        # cannot go out, and the run must still end by the signal.
        import fcntl
        elapsed = require_program("elapsed")
        for what, stdin, reads in (("at its prompt", b"", 0), ("ending with a report", b"abc\r\n", 1)):
            with self.subTest(what):
                reader, writer = os.pipe()
                try:
                    fcntl.fcntl(writer, fcntl.F_SETFL, os.O_NONBLOCK)
                    try:
                        while os.write(writer, b"x" * 4096):
                            pass
                    except BlockingIOError:
                        pass
                    fcntl.fcntl(writer, fcntl.F_SETFL, 0)
                    proc = subprocess.Popen([elapsed], stdin=subprocess.PIPE, stdout=writer,
                                            preexec_fn=child_setup())
                    try:
                        if stdin:
                            proc.stdin.write(stdin)
                            proc.stdin.close()
                        wait_blocked_in_read(proc.pid, min_reads=reads)  # or in the poll of a write
                        os.kill(proc.pid, signal.SIGTERM)
                        rc = proc.wait(timeout=TIMEOUT)
                    finally:
                        if proc.poll() is None:
                            proc.kill()
                            proc.wait()
                        proc.stdin.close()
                finally:
                    os.close(reader)
                    os.close(writer)
                self.assertEqual(rc, -signal.SIGTERM)

    def test_a_long_write_to_a_stalled_reader_still_takes_the_signal(self):
        # A caller's buffer of 30,000 bytes into a pipe that nobody reads: the
        # pipe fills in the middle of a write, and Ctrl-C or SIGTERM must still
        # end the run.
        writer_program = frame_program(os.path.join("platform", "posix", "buffered_writer"))
        for sig, rc in ((signal.SIGINT, 255), (signal.SIGTERM, -signal.SIGTERM)):
            with self.subTest(signal=sig.name):
                reader, writer = os.pipe()
                try:
                    proc = subprocess.Popen([writer_program], stdin=subprocess.DEVNULL,
                                            stdout=writer, preexec_fn=child_setup())
                    try:
                        wait_blocked_in_write(proc.pid)
                        os.kill(proc.pid, sig)
                        self.assertEqual(proc.wait(timeout=TIMEOUT), rc)
                    finally:
                        if proc.poll() is None:
                            proc.kill()
                            proc.wait()
                finally:
                    os.close(reader)
                    os.close(writer)

    def test_an_inherited_ignore_is_kept(self):
        ended = elapsed.dialogue(0, 0)
        self.assertEqual(self.signalled_at_prompt(signal.SIGHUP, ignored=True), (0, ended))


class ServicesWithoutTheStart(unittest.TestCase):
    # A program calling the layer's services itself, without rt_start, to a
    # pipe whose reader has gone: the write fails (no SIGPIPE death) through
    # the critical-error vector, and emptying the vectors gives back the mask
    # and the SIGHUP "ignore" that the program had when it first set them,
    # whether it called dos_init before changing them or never.
    def test_the_services_start_the_layer_themselves(self):
        binary = frame_program(os.path.join("platform", "posix", "services_direct"))
        setup = child_setup()

        def defaults():
            setup()
            signal.signal(signal.SIGHUP, signal.SIG_DFL)
        cases = {"none": b"write 31 written 0 critical 00/0 usr1 blocked 0 hup ignored 0\n",
                 "vectors": b"write 160 written 0 critical 40/10 usr1 blocked 1 hup ignored 1\n",
                 "init": b"write 160 written 0 critical 40/10 usr1 blocked 1 hup ignored 1\n"}
        for how, want in cases.items():
            with self.subTest(how=how):
                r, w = os.pipe()
                os.close(r)
                try:
                    p = subprocess.run([binary, how], stdout=w, stderr=subprocess.PIPE,
                                       timeout=TIMEOUT, preexec_fn=defaults)
                finally:
                    os.close(w)
                self.assertEqual((0, want), (p.returncode, p.stderr))


class Terminal_(unittest.TestCase):
    def test_one_ctrl_d_ends_the_input(self):
        # Every later read sees the end of data at once, so the run ends.
        for name, _ in dialogue.programs():
            with self.subTest(program=name), Terminal([require_program(name)]) as t:
                wait_blocked_in_read(t.proc.pid)
                t.type(b"\x04")
                self.assertEqual(t.finish(), 0)

    def test_ctrl_c_in_a_run_on_files_leaves_it_to_finish(self):
        # Standard input and output both files: the run never waits for
        # anything, and a break during it is dropped at its end. strace sends
        # SIGINT as the first read of standard input enters the kernel.
        require_strace()
        elapsed = require_program("elapsed")
        with tempfile.TemporaryDirectory() as d:
            in_path, out_path = os.path.join(d, "in"), os.path.join(d, "out")
            with open(in_path, "wb") as f:
                f.write(b"3700\r\n\r\n")
            interrupted = inject("read", "stdin", sig="SIGINT")(in_path, out_path)
            with open(in_path, "rb") as i, open(out_path, "wb") as o:
                rc = subprocess.run(interrupted + [elapsed], stdin=i, stdout=o, timeout=TIMEOUT,
                                    preexec_fn=child_setup()).returncode
            with open(out_path, "rb") as f:
                self.assertEqual((rc, f.read()), (0, DIALOGUE))


if __name__ == "__main__":
    unittest.main()
