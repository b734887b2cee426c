"""The programs on a console under Wine (Wine's console on a pseudo-terminal,
which shows the console's text as UTF-8): the code page 866 text shows as
Russian, also through a console handle opened for writing alone and through
a stream bound to CON; a typed line ends at Enter, Ctrl-C ends the run with
255 and no report, writing what waited in the buffer, and so does the
console's close; the console's own code pages are back after every way out,
also when two programs share the console and end in either order."""

import os
import re
import tempfile
import termios
import time
import unittest

from cases.elapsed import PROMPT, answer, dialogue
from harness.env import TIMEOUT, Timeout, require_program
from harness.terminal import Terminal

# elapsed's prompt and answer for 3700 as the console shows them: code page
# 866 read as its characters.
SHOWN_PROMPT = PROMPT.decode("cp866")
SHOWN_ANSWER = answer(1, 61).decode("cp866")

ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")
FORWARD = re.compile(rb"\x1b\[K\x1b\[(\d*)C")  # how Wine's console draws blanks at a line's end


class Console(Terminal):
    """The program on Wine's console. The terminal neither echoes nor turns
    CR into LF: what shows is the console's own echo, and CR is Enter."""

    def __init__(self, argv, stdout="tty"):
        super().__init__(argv, stdout=stdout)
        attrs = termios.tcgetattr(self.master)
        attrs[0] &= ~termios.ICRNL
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(self.master, termios.TCSANOW, attrs)

    def text(self):
        blanks = FORWARD.sub(lambda m: b" " * int(m.group(1) or 1), self.screen)
        return ESCAPES.sub(b"", blanks).decode("utf-8", "replace")

    def wait_for(self, text, timeout=TIMEOUT):
        self.wait_until(lambda screen: screen.endswith(text), repr(text), timeout)

    def wait_until(self, done, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while not done(self.text()):
            if time.monotonic() > deadline or (not self._read_some(0.05) and self._eof):
                raise Timeout(f"console: waited for {what}, screen {self.text()!r}")

    def waiting_read(self, shown=""):
        """Types a blank and waits until the screen ends with `shown` and the
        console's echo of it: the echo comes only while the program waits in
        a read (and a blank is skipped wherever the program reads). Input
        typed before the console is up may be dropped: the blank is typed
        again until it shows, and this comes before any other typing."""
        echoed = re.compile(re.escape(shown) + " +$")
        deadline = time.monotonic() + TIMEOUT
        while True:
            self.type(b" ")
            try:
                return self.wait_until(echoed.search, f"{shown!r} and a blank", timeout=0.5)
            except Timeout:
                if time.monotonic() > deadline:
                    raise


class OnWinesConsole(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.binary = require_program("elapsed")

    def test_session(self):
        with Console([self.binary]) as c:
            c.wait_for(SHOWN_PROMPT)
            c.type(b"3700\r")
            c.wait_for(SHOWN_ANSWER)
            c.type(b"\r")
            self.assertEqual(0, c.finish())
            self.assertEqual(SHOWN_PROMPT + "3700\r\n\r\n" + SHOWN_ANSWER + "\r\n", c.text())

    def test_break(self):
        # standard output, what is typed before the break, what the screen
        # shows of it, what the output file holds after the break
        cases = [
            ("tty", b"", "", None),
            ("tty", b"3700\r", SHOWN_ANSWER, None),
            ("file", b"", "", PROMPT),
            ("file", b"3700\r", "3700\r\n", dialogue(1, 61)),
        ]
        for stdout, typed, shown, written in cases:
            with self.subTest(stdout=stdout, typed=typed), tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "stdout")
                with Console([self.binary], stdout=path if stdout == "file" else "tty") as c:
                    c.waiting_read()
                    if typed:
                        c.type(typed)
                        c.waiting_read(shown)
                    c.type(b"\x03")
                    rc = c.finish()
                self.assertEqual(255, rc, f"exit code after Ctrl-C; screen {c.text()!r}")
                self.assertNotIn("Runtime error", c.text())
                if written is not None:
                    with open(path, "rb") as f:
                        self.assertEqual(written, f.read(), "standard output after Ctrl-C")

    def test_console_closed(self):
        # The console's close, while the program waits for a line, ends the
        # run as a break does: what waited to be written goes out first.
        closed = os.path.join(os.environ.get("CONSOLE_RT_BIN", ""), "tests", "platform", "win32",
                              "console_closed.exe")
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "stdout")
            with Console([closed], stdout=path) as c:
                rc = c.finish()
            with open(path, "rb") as f:
                self.assertEqual((255, b"42\r\n"), (rc, f.read()), f"screen {c.text()!r}")
        self.assertNotIn("Runtime error", c.text())

    def test_code_pages_restored(self):
        # program, input, exit code, what the console shows of its run; and
        # its standard output: the console, the console opened for writing
        # alone, or NUL
        windows = os.path.join(os.environ.get("CONSOLE_RT_BIN", ""), "tests", "platform", "win32")
        divide = os.path.join(windows, "divide_after_output.exe")
        child = os.path.join(windows, "pages_child.exe")
        con = os.path.join(windows, "con_write.exe")
        cases = [
            (self.binary, b"3700\r\n\r\n", 0, SHOWN_ANSWER, None),
            (self.binary, b"3700\r\n\r\n", 0, SHOWN_ANSWER, "write-only"),
            (self.binary, b"abc\r\n", 106, SHOWN_PROMPT + "Runtime error 106 at ", None),
            (divide, b"1 0\r\n", 200, "held Runtime error 200 at ", None),
            (child, b"return\r\n", 0, "ready", None),  # a return from main
            (child, b"exit\r\n", 3, "ready", None),  # exit()
            (child, b"_exit\r\n", 4, "ready", None),
            (child, b"abort\r\n", 3, "ready", None),
            (child, b"throw\r\n", 3, "ready", None),  # an uncaught exception
            (child, b"terminate\r\n", 3, "ready", None),
            (con, b"", 0, "Прошло\r\n", None),
            (con, b"append\r\n", 0, "Прошло\r\n", None),
            (con, b"", 0, "Прошло\r\n", "nul"),  # CON is the one console handle
        ]
        for program, stdin, code, shown, stdout in cases:
            with self.subTest(program=os.path.basename(program), stdin=stdin, stdout=stdout), \
                    tempfile.NamedTemporaryFile() as f:
                f.write(stdin)
                f.flush()
                argv = [os.path.join(windows, "console_pages.exe"), "Z:" + program, "Z:" + f.name]
                with Console(argv + [stdout] * (stdout is not None)) as c:
                    self.assertEqual(0, c.finish())
                text = c.text()
                self.assertTrue(text.startswith("before 437 437\r\n"), text)
                self.assertIn(shown, text)
                self.assertTrue(text.endswith(f"after 437 437\r\nexit {code}\r\n"), text)

    def test_two_programs_on_one_console(self):
        # Started at once, as cmd.exe starts both sides of a pipeline: the
        # second finds the first one's 866 and must not put that back.
        windows = os.path.join(os.environ.get("CONSOLE_RT_BIN", ""), "tests", "platform", "win32")
        for order in ("first", "second"):
            with self.subTest(ends_first=order):
                argv = [os.path.join(windows, "pages_pair.exe"), "Z:" + os.path.join(windows, "pages_child.exe"), order]
                with Console(argv) as c:
                    self.assertEqual(0, c.finish(), c.text())
                self.assertEqual("before 437 437\r\nafter 437 437\r\n", c.text())


if __name__ == "__main__":
    unittest.main()
