"""tools/cp866-term.py on a pseudo-terminal: it translates both ways, ends as
the program ended (exit code or signal), and keeps the terminal's job control."""

import fcntl
import os
import signal
import struct
import sys
import tempfile
import termios
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

from harness.env import TIMEOUT, require_program
from harness.terminal import Terminal

WRAPPER = os.path.join(SOURCE, "tools", "cp866-term.py")
PROMPT = "Введите число секунд k=".encode()
ANSWER = "Прошло 1 часов и 61 минут".encode()


def child_of(pid, timeout=TIMEOUT):
    """The one child process of pid, once it has started the program."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                children = f.read().split()
        except FileNotFoundError:
            children = []
        if children:
            return int(children[0])
        time.sleep(0.02)
    raise AssertionError(f"process {pid} started no child")


class Wrapper(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.elapsed = require_program("elapsed")

    def wrapped(self):
        return Terminal([sys.executable, WRAPPER, self.elapsed])

    def test_ends_as_the_program_ended(self):
        # (what happens at the prompt, the wrapper's returncode: -n for death by signal n)
        program = lambda sig: lambda t: os.kill(child_of(t.proc.pid), sig)  # noqa: E731
        cases = [
            ("dialogue to its end", lambda t: t.type(b"3700\r\r"), 0),
            ("run-time error", lambda t: t.type(b"abc\r"), 106),
            ("Ctrl-C", lambda t: t.type(b"\x03"), 255),
            ("SIGTERM", program(signal.SIGTERM), -signal.SIGTERM),
            ("SIGHUP", program(signal.SIGHUP), -signal.SIGHUP),
            ("crash", program(signal.SIGABRT), -signal.SIGABRT),
            ("SIGTERM to the wrapper", lambda t: os.kill(t.proc.pid, signal.SIGTERM), -signal.SIGTERM),
            ("the wrapper's terminal closed", hang_up, -signal.SIGHUP),
        ]
        for what, act, want in cases:
            with self.subTest(what), self.wrapped() as t:
                t.read_until(PROMPT)
                act(t)
                self.assertEqual(t.finish(), want, t.screen)

    def test_end_of_input(self):
        # (standard input of the wrapper, what the program's answer must show)
        cases = [
            (b"3700\r\n\r\n", "Прошло 1 часов и 61 минут"),
            (b"3700", "Прошло 1 часов и 61 минут"),  # the last line without its end
            (b"", "Прошло 0 часов и 0 минут"),
        ]
        for data, answer in cases:
            with self.subTest(data), tempfile.NamedTemporaryFile() as f:
                f.write(data)
                f.flush()
                with Terminal([sys.executable, WRAPPER, self.elapsed], stdin=f.name) as t:
                    self.assertEqual(t.finish(), 0, t.screen)
                    self.assertIn(answer.encode(), t.screen)

    def test_output_kept_when_a_signal_cuts_a_write_short(self):
        # The wrapper blocks writing to a full pipe, two bytes of UTF-8 for each
        # byte of the program's, when SIGTERM arrives, which the program ignores:
        # not a byte may be lost.
        size = 300000
        program = f"trap '' TERM; head -c {size} /dev/zero | tr '\\0' '\\200'"
        read_end, write_end = os.pipe()
        with Terminal([sys.executable, WRAPPER, "/bin/sh", "-c", program], stdout=f"/dev/fd/{write_end}") as t:
            os.close(write_end)
            shown = b""
            for _ in range(8):
                wait_blocked(t.proc.pid, read_end)
                shown += os.read(read_end, 4096)  # the wrapper writes a part and waits
                wait_blocked(t.proc.pid, read_end)
                os.kill(t.proc.pid, signal.SIGTERM)
            with os.fdopen(read_end, "rb") as pipe:
                shown += pipe.read()
            self.assertEqual(t.finish(), 0)
        self.assertEqual(shown, "А".encode() * size)

    def test_translates_both_ways(self):
        with Terminal([sys.executable, WRAPPER, "/usr/bin/od", "-An", "-tx1"]) as t:
            wait_raw(t)
            t.type("Ж\r\x04".encode())
            t.read_until(b" 86 0a\r\n")
        with self.wrapped() as t:
            t.type(b"3700\r\r")  # typed before the wrapper takes the terminal: kept
            self.assertEqual(t.finish(), 0)
            self.assertIn(PROMPT, t.screen)
            self.assertIn(ANSWER, t.screen)

    def test_ctrl_z_suspends_and_fg_resumes(self):
        with Terminal(["bash", "--norc", "--noprofile", "-i"]) as t:
            t.type(b"bind 'set enable-bracketed-paste off'; PS1='$ '; exec 2>&1\r")
            t.read_until(b"$ ")
            t.type(f"{sys.executable} {WRAPPER} {self.elapsed}\r".encode())
            t.read_until(PROMPT)
            wrapper = child_of(t.proc.pid)
            program = child_of(wrapper)
            t.type(b"37")
            t.read_until(b"37")
            t.type(b"\x1a")  # what was typed on the line is dropped
            t.read_until(b"$ ")
            self.assertIn(b"37^Z", t.screen)
            self.assertIn(b"Stopped", t.screen)
            self.assertEqual([wait_state(wrapper, "T"), wait_state(program, "T")], ["T", "T"])
            t.type(b"fg\r")
            t.type(b"3700\r")
            wait_for(t, ANSWER)
            t.type(b"\r")
            t.read_until(b"$ ")
            t.type(b"echo rc=$?\r")
            t.read_until(b"rc=0\n$ ")
            # Ctrl-V Ctrl-Z types the byte itself: the end of the input.
            t.type(f"{sys.executable} {WRAPPER} {self.elapsed}; echo rc=$?\r".encode())
            t.read_until(PROMPT)
            t.type(b"\x16\x1a\r")
            wait_for(t, "Прошло 0 часов и 0 минут".encode())
            t.read_until(b"rc=0\n$ ")
            # A job killed while it is stopped ends, as the program does.
            t.type(f"{sys.executable} {WRAPPER} {self.elapsed}\r".encode())
            t.read_until(PROMPT)
            t.type(b"\x1a")
            t.read_until(b"$ ")
            t.type(b"set -b; kill %1\r")  # -b: the shell tells at once how the job ended
            wait_for(t, b"Terminated")
            # A program that outlives the SIGTERM passed on to it is still
            # typed to after Ctrl-Z and fg.
            t.type(f"{sys.executable} {WRAPPER} /bin/sh -c \"trap '' TERM; echo ready; read x; echo got=\\$x\"\r".encode())
            t.read_until(b"ready\r\n")
            os.kill(child_of(t.proc.pid), signal.SIGTERM)
            t.type(b"\x1a")
            t.read_until(b"$ ")
            t.type(b"fg\r")
            t.type(b"abc\r")
            wait_for(t, b"got=abc")
            t.type(b"exit\r")
            t.finish()


def hang_up(t):
    """Closes the wrapper's terminal, as closing a terminal window does."""
    os.close(t.master)
    t.master = os.open(os.devnull, os.O_RDONLY)  # for the Terminal's own close
    t._eof = True


def wait_blocked(pid, fd, timeout=TIMEOUT):
    """Waits until process pid has stopped filling the pipe whose read end is
    fd and waits to write to it (where the system names what it waits on)."""
    deadline = time.monotonic() + timeout
    held = -1
    while True:
        before, held = held, struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
        with open(f"/proc/{pid}/wchan") as f:
            waits_on = f.read()
        if held == before and ("pipe_write" in waits_on or waits_on in ("", "0")):
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"process {pid} does not wait on the pipe")
        time.sleep(0.05)


def wait_for(t, text, timeout=TIMEOUT):
    """Reads the terminal until text stands on the screen."""
    deadline = time.monotonic() + timeout
    while text not in t.screen:
        if time.monotonic() > deadline:
            raise AssertionError(f"waited for {text!r}, screen so far {t.screen!r}")
        t.quiet_for(0.05)


def wait_raw(t, timeout=TIMEOUT):
    """Waits until the wrapper has put its terminal out of canonical mode."""
    deadline = time.monotonic() + timeout
    while termios.tcgetattr(t.master)[3] & termios.ICANON:
        if time.monotonic() > deadline:
            raise AssertionError("the wrapper left its terminal in canonical mode")
        time.sleep(0.02)


def wait_state(pid, state, timeout=TIMEOUT):
    """The process's state once it is `state` (a signal takes effect a little
    after it is sent), or the last one seen."""
    deadline = time.monotonic() + timeout
    while True:
        with open(f"/proc/{pid}/stat") as f:
            seen = f.read().rsplit(")", 1)[1].split()[0]
        if seen == state or time.monotonic() > deadline:
            return seen
        time.sleep(0.01)


if __name__ == "__main__":
    unittest.main()
