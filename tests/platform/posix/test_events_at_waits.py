"""Every event at every place the POSIX layer waits, on every kind of handle:
a read waiting for input, a write waiting for a reader that has stalled
(during a statement and in the termination's final write), the open of a FIFO
waiting for its other end, and the report written to a full non-blocking
output. Then what a program of one's own meets: C stdio, closing ConsoleOut
itself, child processes, a SIGFPE that another process sends.

Each row waits for the real condition (the process asleep in a system call,
read from /proc) before the event, never for a time."""

import contextlib
import fcntl
import os
import platform
import re
import resource
import signal
import socket
import subprocess
import tempfile
import termios
import time
import unittest

from cases import elapsed
from harness.env import EMULATOR, SANITIZE, TIMEOUT, require_program
from harness.reports import REPORT_RE
from harness.spawn import child_setup
from harness.waits import POLLS, SYSCALLS, sleeping_in, wait_blocked_in_read
from test_posix_layer import DIALOGUE, PROMPT, frame_program, lines

OWN_PROGRAM = os.path.join("platform", "posix", "own_program")  # below the build's tests/

ANSWER_0 = elapsed.dialogue(0, 0)  # elapsed at end of data

SIGNALS = {"Ctrl-C": (signal.SIGINT, 255), "SIGTERM": (signal.SIGTERM, -signal.SIGTERM),
           "SIGHUP": (signal.SIGHUP, -signal.SIGHUP)}


def no_core():
    setup = child_setup()

    def preexec():
        setup()
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    return preexec


OPENAT = {"x86_64": 257, "aarch64": 56}.get(platform.machine())


def wait_asleep(proc, calls):
    """Waits until the process sleeps in one of the named system calls (on
    any descriptor: "openat" too), or has ended. Where the numbers are not
    known, any sleep in a system call counts."""
    numbers = None if SYSCALLS is None else {SYSCALLS.get(c, OPENAT if c == "openat" else None)
                                              for c in calls}
    deadline = time.monotonic() + TIMEOUT
    while proc.poll() is None:
        call = sleeping_in(proc.pid)
        if call and (numbers is None or call is True or call[0] in numbers):
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"process {proc.pid} never came to wait in {calls}")
        time.sleep(0.005)


def ended(proc):
    """The exit code, the process killed if it outlives the timeout."""
    try:
        return proc.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise AssertionError("the run did not end") from None


def fill(fd):
    """Fills a pipe or socket through fd until it takes no more."""
    flags = fcntl.fcntl(fd, fcntl.F_GETFL)
    fcntl.fcntl(fd, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    try:
        while True:
            os.write(fd, b"x" * 4096)
    except BlockingIOError:
        pass
    fcntl.fcntl(fd, fcntl.F_SETFL, flags)


def drain(fd):
    """Everything the other end has written, up to its end (all writers gone)."""
    os.set_blocking(fd, True)
    out = b""
    while chunk := os.read(fd, 65536):
        out += chunk
    return out


@contextlib.contextmanager
def channel(kind, tmp, program_writes):
    """(the program's end, our end) of a channel that nobody uses yet.
    Kinds: pipe, non-blocking pipe (the program's end), socket, FIFO,
    terminal (a pty: the program gets the slave, output post-processing off),
    stopped terminal (output stopped, as by XOFF)."""
    ours = theirs = None
    try:
        if kind in ("pipe", "non-blocking pipe"):
            r, w = os.pipe()
            theirs, ours = (w, r) if program_writes else (r, w)
            if kind == "non-blocking pipe":
                os.set_blocking(theirs, False)
        elif kind == "socket":
            a, b = socket.socketpair()
            ours, theirs = a.detach(), b.detach()
        elif kind == "FIFO":
            path = os.path.join(tmp, "fifo")
            os.mkfifo(path)
            r = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
            w = os.open(path, os.O_WRONLY)
            os.set_blocking(r, True)
            theirs, ours = (w, r) if program_writes else (r, w)
        else:
            ours, theirs = os.openpty()
            attrs = termios.tcgetattr(theirs)
            attrs[1] &= ~termios.OPOST
            termios.tcsetattr(theirs, termios.TCSANOW, attrs)
            if kind == "stopped terminal":
                termios.tcflow(theirs, termios.TCOOFF)
        yield theirs, ours
    finally:
        for fd in (ours, theirs):
            if fd is not None:
                with contextlib.suppress(OSError):
                    os.close(fd)


def input_file(tmp, data):
    path = os.path.join(tmp, "in")
    with open(path, "wb") as f:
        f.write(data)
    return path


class WriteWaits(unittest.TestCase):
    """A write that waits for a reader who has stalled. During a statement:
    long_output writing far more than any buffer holds (to a terminal, where
    each line would go out alone, statements of 30,000 bytes). In the final write:
    elapsed on files, its whole dialogue written at its end into a pipe or
    socket that is already full. Each event ends the run at once; what was
    written arrives once and in order; a reader that goes turns the wait into
    a write fault (160)."""

    KINDS = ("pipe", "non-blocking pipe", "socket", "FIFO", "terminal", "stopped terminal")

    def run_stalled(self, kind, event, final):
        with tempfile.TemporaryDirectory() as tmp:
            argv = []
            if final:
                binary, stdin, full = require_program("elapsed"), b"3700\r\n\r\n", DIALOGUE
            elif "terminal" in kind:  # whole pages at once: more than the terminal has room for
                binary, stdin, full, argv = frame_program(OWN_PROGRAM), b"", None, ["long"]
            else:
                binary, stdin, full = frame_program("long_output"), b"100000\r\n", lines(100000)
            with channel(kind, tmp, True) as (theirs, ours), open(input_file(tmp, stdin)) as i:
                if final:
                    fill(theirs)
                proc = subprocess.Popen([binary] + argv, stdin=i, stdout=theirs,
                                        preexec_fn=child_setup())
                os.close(theirs)
                wait_asleep(proc, ("write",) + POLLS)
                self.assertIsNone(proc.poll(), "the output did not stall")
                if event == "reader gone":
                    os.close(ours)
                    ours = None
                else:
                    os.kill(proc.pid, SIGNALS[event][0])
                rc = ended(proc)
                got = drain(ours) if ours is not None and "terminal" not in kind else None
            return rc, got, full

    def test_each_event_ends_a_write_that_waits(self):
        for final in (False, True):
            for kind in self.KINDS if not final else ("pipe", "non-blocking pipe", "socket", "FIFO"):
                for event in list(SIGNALS) + ["reader gone"]:
                    if event == "reader gone" and "terminal" in kind:
                        continue  # a terminal's master closed: a hang-up, not a lost reader
                    where = "the final write" if final else "a statement's write"
                    with self.subTest(kind=kind, event=event, at=where):
                        rc, got, full = self.run_stalled(kind, event, final)
                        expected = 160 if event == "reader gone" else SIGNALS[event][1]
                        self.assertEqual(rc, expected)
                        if got is not None:
                            got = got.lstrip(b"x")  # what filled it before
                            self.assertTrue(full.startswith(got), got[-40:])


class ReadWaits(unittest.TestCase):
    """elapsed waiting at its prompt, standard input of each kind, standard
    output a file: a signal ends it (the prompt written), SIGQUIT keeps its
    default action, the end of the data lets it run to its end."""

    KINDS = ("pipe", "non-blocking pipe", "socket", "FIFO", "terminal")

    def test_each_event_at_a_read_that_waits(self):
        elapsed = require_program("elapsed")
        events = dict(SIGNALS, SIGQUIT=(signal.SIGQUIT, -signal.SIGQUIT))
        for kind in self.KINDS:
            for event in list(events) + ["end of data"]:
                with self.subTest(kind=kind, event=event), tempfile.TemporaryDirectory() as tmp, \
                        channel(kind, tmp, False) as (theirs, ours), \
                        tempfile.TemporaryFile() as out:
                    proc = subprocess.Popen([elapsed], stdin=theirs, stdout=out, preexec_fn=no_core())
                    try:
                        wait_blocked_in_read(proc.pid)
                        if event == "end of data" and kind == "terminal":
                            os.write(ours, b"\x04")
                        elif event == "end of data" and kind == "socket":
                            with socket.socket(fileno=os.dup(ours)) as s:
                                s.shutdown(socket.SHUT_WR)
                        elif event == "end of data":  # our end closed, its number kept
                            null = os.open(os.devnull, os.O_RDONLY)
                            os.dup2(null, ours)
                            os.close(null)
                        else:
                            os.kill(proc.pid, events[event][0])
                        rc = ended(proc)
                    finally:
                        if proc.poll() is None:
                            proc.kill()
                            proc.wait()
                    out.seek(0)
                    got = out.read()
                    if event == "end of data":
                        self.assertEqual((rc, got), (0, ANSWER_0))
                    elif event == "SIGQUIT":  # killed as the system kills: nothing written
                        self.assertEqual((rc, got), (-signal.SIGQUIT, b""))
                    else:
                        self.assertEqual((rc, got), (events[event][1], PROMPT))


class FifoOpen(unittest.TestCase):
    """Opening a FIFO that has no other end waits; each signal ends that
    wait, and the other end's arrival completes the open."""

    def test_each_event_at_the_open_of_a_fifo(self):
        program = frame_program(OWN_PROGRAM)
        for access in ("0", "1"):
            for event in list(SIGNALS) + ["other end"]:
                with self.subTest(access="read" if access == "0" else "write", event=event), \
                        tempfile.TemporaryDirectory() as tmp:
                    path = os.path.join(tmp, "fifo")
                    os.mkfifo(path)
                    proc = subprocess.Popen([program, "open", path, access], stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, preexec_fn=child_setup())
                    other = None
                    try:
                        wait_asleep(proc, ("openat", "nanosleep", "clock_nanosleep") + POLLS)
                        self.assertIsNone(proc.poll(), "the open did not wait")
                        if event == "other end":
                            other = os.open(path, (os.O_WRONLY if access == "0" else os.O_RDONLY)
                                            | os.O_NONBLOCK)
                            if access == "0":
                                os.write(other, b"x")  # a reader's open returns with data or end
                        else:
                            os.kill(proc.pid, SIGNALS[event][0])
                        rc = ended(proc)
                    finally:
                        if other is not None:
                            os.close(other)
                    self.assertEqual(rc, 0 if event == "other end" else SIGNALS[event][1])


    def test_a_writer_that_comes_and_goes_completes_a_readers_open(self):
        program = frame_program(OWN_PROGRAM)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "fifo")
            os.mkfifo(path)
            proc = subprocess.Popen([program, "open", path, "0"], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, preexec_fn=child_setup())
            wait_asleep(proc, ("openat",) + POLLS)
            os.close(os.open(path, os.O_WRONLY | os.O_NONBLOCK))
            self.assertEqual(ended(proc), 0)

    def test_others_on_the_fifo_see_no_peer(self):
        # Another process waits in its open of the same FIFO; ours waits too
        # and is ended by a Ctrl-C. The other must still be waiting: no
        # phantom writer (end of data) nor phantom reader (its data lost).
        program = frame_program(OWN_PROGRAM)
        others = {"0": ["cat"], "1": ["sh", "-c", 'printf data > "$0"']}
        for access in ("0", "1"):
            with self.subTest(access=access), tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "fifo")
                os.mkfifo(path)
                other = subprocess.Popen(others[access] + [path], stdout=subprocess.PIPE)
                proc = None
                try:
                    time.sleep(0.2)
                    proc = subprocess.Popen([program, "open", path, access], stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, preexec_fn=child_setup())
                    wait_asleep(proc, ("openat", "nanosleep", "clock_nanosleep") + POLLS)
                    os.kill(proc.pid, signal.SIGINT)
                    self.assertEqual(ended(proc), 255)
                    time.sleep(0.3)
                    self.assertIsNone(other.poll(), "the other end saw a peer that is not there")
                    # and a real peer still meets it, its bytes intact
                    if access == "0":
                        with open(path, "wb") as w:
                            w.write(b"data")
                    else:
                        with open(path, "rb") as r:
                            self.assertEqual(r.read(), b"data")
                    self.assertEqual(other.wait(timeout=TIMEOUT), 0)
                    if access == "0":
                        self.assertEqual(other.stdout.read(), b"data")
                finally:
                    if other.poll() is None:
                        other.kill()
                    other.wait()
                    other.stdout.close()

    @unittest.skipUnless(os.geteuid() == 0, "needs another user")
    def test_a_fifo_open_one_way_only_still_takes_breaks(self):
        program = frame_program(OWN_PROGRAM)
        setup = child_setup()

        def as_nobody():
            os.setgid(65534)
            os.setuid(65534)
            setup()

        for access, mode in (("0", 0o604), ("1", 0o602)):
            with self.subTest(access=access), tempfile.TemporaryDirectory() as tmp:
                os.chmod(tmp, 0o711)
                path = os.path.join(tmp, "fifo")
                os.mkfifo(path)
                os.chmod(path, mode)
                proc = subprocess.Popen([program, "open", path, access], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, preexec_fn=as_nobody)
                wait_asleep(proc, ("openat", "nanosleep", "clock_nanosleep") + POLLS)
                os.kill(proc.pid, signal.SIGINT)
                self.assertEqual(ended(proc), 255)


class TerminalHandedOver(unittest.TestCase):
    """The program's own descriptors change under ConsoleOut on a terminal:
    each line goes where descriptor 1 now is, once and in order."""

    def test_descriptors_changed_by_the_program(self):
        program = frame_program(OWN_PROGRAM)
        line = b"from console\r\n"
        for how, terminal, file in (("100", line * 2, b""), ("1", line, line), ("close", line * 2, b"")):
            with self.subTest(how=how), tempfile.TemporaryDirectory() as tmp, \
                    channel("terminal", tmp, True) as (theirs, ours):
                name = os.path.join(tmp, "own")
                p = subprocess.run([program, "swap", how, name], stdin=subprocess.DEVNULL, stdout=theirs,
                                   stderr=subprocess.PIPE, timeout=TIMEOUT, preexec_fn=child_setup())
                os.set_blocking(ours, False)
                got = b""
                with contextlib.suppress(OSError):
                    while chunk := os.read(ours, 4096):
                        got += chunk
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(got, terminal)
                with open(name, "rb") if how != "close" else contextlib.nullcontext(None) as f:
                    self.assertEqual(f.read() if f else b"", file)


class ReportToAFullNonBlockingOutput(unittest.TestCase):
    def test_the_report_waits_until_it_can_go(self):
        # stack_check fails at once with nothing of its own to write: the
        # report alone, into a full pipe left non-blocking. It must wait for
        # room, not be dropped.
        program = frame_program("stack_check")
        ours, theirs = os.pipe()
        try:
            fill(theirs)
            os.set_blocking(theirs, False)
            proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=theirs,
                                    preexec_fn=child_setup())
            os.close(theirs)
            theirs = None
            proc.stdin.write(b"16000\r\n")
            proc.stdin.close()
            wait_asleep(proc, ("write",) + POLLS)
            out = drain(ours).lstrip(b"x")
            rc = ended(proc)
        finally:
            os.close(ours)
            if theirs is not None:
                os.close(theirs)
        self.assertEqual(rc, 202)
        self.assertRegex(out, REPORT_RE)
        self.assertTrue(out.startswith(b"Runtime error 202 at "), out)


class OwnProgram(unittest.TestCase):
    def run_own(self, *args, stdout=None, preexec=None):
        with tempfile.TemporaryFile() as out:
            p = subprocess.run([frame_program(OWN_PROGRAM)] + list(args), stdin=subprocess.DEVNULL,
                               stdout=out, stderr=subprocess.PIPE, timeout=TIMEOUT,
                               preexec_fn=preexec or child_setup())
            out.seek(0)
            return p.returncode, out.read(), p.stderr

    def test_c_stdio_output_is_not_lost(self):
        # To a file C's stdout is fully buffered: its line goes out at the
        # end, after ConsoleOut's. Through a pipe the same.
        self.assertEqual(self.run_own("stdio")[:2], (0, b"from console\r\nfrom stdio\n"))
        p = subprocess.run([frame_program(OWN_PROGRAM), "stdio"], stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=TIMEOUT, preexec_fn=child_setup())
        self.assertEqual((p.returncode, p.stdout), (0, b"from console\r\nfrom stdio\n"))

    def test_closing_console_out_itself_is_no_failure(self):
        self.assertEqual(self.run_own("close"), (0, b"from console\r\n", b""))

    def signal_state(self, text):
        """SigBlk and SigIgn of the standard signals (the C library's
        system() ignores two real-time signals of its own in the shell)."""
        return {k: int(v, 16) & 0x7FFFFFFF
                for k, v in re.findall(rb"^(SigBlk|SigIgn):\s*(\S+)$", text, re.M)}

    @unittest.skipIf(EMULATOR, "an emulator's own signal handling stands between program and child")
    def test_children_start_with_the_programs_own_signal_state(self):
        # Started as it is by the tests, and with SIGTERM blocked and SIGHUP
        # ignored: a child (fork and exec, or system()) sees exactly what a
        # child of the program's parent sees.
        plain = child_setup()

        def odd():
            plain()
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
            signal.signal(signal.SIGHUP, signal.SIG_IGN)

        for name, setup in (("as started by the tests", plain), ("SIGTERM blocked, SIGHUP ignored", odd)):
            baseline = subprocess.run(["cat", "/proc/self/status"], capture_output=True,
                                      timeout=TIMEOUT, preexec_fn=setup).stdout
            expected = self.signal_state(baseline)
            self.assertEqual(len(expected), 2)
            for how in (["fork"], ["system", "exec cat /proc/self/status"]):
                with self.subTest(name, how=how[0]):
                    rc, out, _ = self.run_own(*how, preexec=setup)
                    self.assertEqual((rc, self.signal_state(out)), (0, expected))

    def test_a_pipeline_in_system_ends_quietly(self):
        # head's early end stops yes by SIGPIPE, as in a shell.
        self.assertEqual(self.run_own("system", "yes | head -c1"), (0, b"y", b""))

    def test_a_sent_sigfpe_is_no_divide_error(self):
        # elapsed at its prompt, sent SIGFPE: no run-time error 200, but the
        # action the program was started with: by default it dies of it;
        # started ignoring it, it goes on to the end of its data.
        elapsed = require_program("elapsed")
        # (The sanitizers' run-time takes a SIGFPE as its own where the
        # program ignores it.)
        for ignored in (False,) if SANITIZE else (False, True):
            def preexec(setup=no_core()):
                setup()
                if ignored:
                    signal.signal(signal.SIGFPE, signal.SIG_IGN)

            with self.subTest(ignored=ignored), tempfile.TemporaryFile() as out:
                proc = subprocess.Popen([elapsed], stdin=subprocess.PIPE, stdout=out, preexec_fn=preexec)
                try:
                    wait_blocked_in_read(proc.pid)
                    os.kill(proc.pid, signal.SIGFPE)
                    if ignored:
                        wait_blocked_in_read(proc.pid)
                finally:
                    proc.stdin.close()
                rc = ended(proc)
                out.seek(0)
                expected = (0, ANSWER_0) if ignored else (-signal.SIGFPE, b"")
                self.assertEqual((rc, out.read()), expected)


if __name__ == "__main__":
    unittest.main()
