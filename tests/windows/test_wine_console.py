"""elapsed on a console under Wine (Wine's console on a pseudo-terminal,
which shows the console's text as UTF-8): the code page 866 text shows as
Russian, a typed line ends at Enter, and Ctrl-C ends the run with 255 and no
report, writing what waited in the buffer."""

import os
import re
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "programs"))
from progtest import TIMEOUT, Terminal, Timeout, command, require_program  # noqa: E402
from test_elapsed import PROMPT, dialogue  # noqa: E402

ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


class Console(Terminal):
    """The program on Wine's console. The terminal neither echoes nor turns
    CR into LF: what shows is the console's own echo, and CR is Enter."""

    def __init__(self, binary, stdout="tty"):
        super().__init__(command(binary), stdout=stdout)
        attrs = termios.tcgetattr(self.master)
        attrs[0] &= ~termios.ICRNL
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(self.master, termios.TCSANOW, attrs)

    def text(self):
        return ESCAPES.sub(b"", self.screen).decode("utf-8", "replace")

    def wait_for(self, text, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.text().endswith(text):
            if time.monotonic() > deadline or (not self._read_some(0.05) and self._eof):
                raise Timeout(f"console: waited for {text!r}, screen {self.text()!r}")

    def waiting_read(self):
        """Types a letter and waits for the console's echo of it: the echo
        comes only while the program waits in a read."""
        self.type(b"q")
        self.wait_for("q")


class OnWinesConsole(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.binary = require_program("elapsed")

    def test_session(self):
        with Console(self.binary) as c:
            c.wait_for("Введите число секунд k=")
            c.type(b"3700\r")
            c.wait_for("Прошло 1 часов и 61 минут\r\n")
            c.type(b"\r")
            self.assertEqual(0, c.finish())
            self.assertEqual("Введите число секунд k=3700\r\n\r\nПрошло 1 часов и 61 минут\r\n\r\n", c.text())

    def test_break(self):
        # standard output, what is typed before the break, what the output
        # file holds after it
        cases = [
            ("tty", b"", None),
            ("tty", b"3700\r", None),
            ("file", b"", PROMPT),
            ("file", b"3700\r", dialogue(1, 61)),
        ]
        for stdout, typed, written in cases:
            with self.subTest(stdout=stdout, typed=typed), tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "stdout")
                with Console(self.binary, stdout=path if stdout == "file" else "tty") as c:
                    c.type(typed)
                    c.waiting_read()
                    c.type(b"\x03")
                    rc = c.finish()
                self.assertEqual(255, rc, f"exit code after Ctrl-C; screen {c.text()!r}")
                self.assertNotIn("Runtime error", c.text())
                if written is not None:
                    with open(path, "rb") as f:
                        self.assertEqual(written, f.read(), "standard output after Ctrl-C")


if __name__ == "__main__":
    unittest.main()
