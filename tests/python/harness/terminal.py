"""A program on a pseudo-terminal."""

import os
import select
import subprocess
import termios
import time

from harness.env import TIMEOUT, Timeout
from harness.spawn import child_setup, popen

class Terminal:
    """The program on a pseudo-terminal: the slave is its controlling terminal
    and, by default, its stdin, stdout and stderr.

    The line discipline is in canonical mode with echo and signals (so typing
    \\x03 raises SIGINT). Output post-processing (OPOST) is cleared before the
    child starts: what the master reads is then exactly what the program wrote
    plus the terminal's echo, with no CR inserted before LF. NOFLSH is set so
    that the break key does not discard output still queued in the terminal.

    stdout: "tty" or a path of a regular file that receives standard output.
    stdin:  "tty" or a path of a regular file.
    wrapper: as for run(); it is given the terminal's path for the streams
             on the terminal.
    """

    def __init__(self, argv, stdout="tty", stdin="tty", wrapper=None):
        self.master, slave = os.openpty()
        if wrapper is not None:
            tty = os.ttyname(slave)
            argv = list(wrapper(tty if stdin == "tty" else stdin,
                                tty if stdout == "tty" else stdout)) + list(argv)
        attrs = termios.tcgetattr(slave)
        attrs[0] |= termios.ICRNL
        attrs[1] &= ~termios.OPOST
        attrs[3] |= termios.ICANON | termios.ECHO | termios.ISIG | termios.NOFLSH
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        files = []
        fd_in = slave if stdin == "tty" else files.append(open(stdin, "rb")) or files[-1]
        fd_out = slave if stdout == "tty" else files.append(open(stdout, "wb")) or files[-1]
        tty_fd = 0 if stdin == "tty" else 1 if stdout == "tty" else 2
        try:
            self.proc = popen(
                argv, stdin=fd_in, stdout=fd_out, stderr=slave, start_new_session=True,
                preexec_fn=child_setup(controlling_tty=tty_fd), close_fds=True)
        finally:
            os.close(slave)
            for f in files:
                f.close()
        self.screen = b""  # everything read from the master so far
        self._eof = False

    def _read_some(self, timeout):
        if self._eof:
            return False
        r, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not r:
            return False
        try:
            data = os.read(self.master, 4096)
        except OSError:  # EIO: the slave side is closed
            data = b""
        if not data:
            self._eof = True
            return False
        self.screen += data
        return True

    def read_until(self, expected, timeout=TIMEOUT):
        """Reads from the master until the screen (since `start`) ends with
        expected. Returns the screen text since `start`."""
        deadline = time.monotonic() + timeout
        while not self.screen.endswith(expected):
            left = deadline - time.monotonic()
            if left <= 0 or (not self._read_some(left) and self._eof):
                raise Timeout(f"terminal: waited for {expected!r}, screen so far {self.screen!r}")
        return self.screen

    def quiet_for(self, duration):
        """Reads whatever arrives within duration; returns it."""
        before = len(self.screen)
        deadline = time.monotonic() + duration
        while time.monotonic() < deadline:
            self._read_some(deadline - time.monotonic())
        return self.screen[before:]

    def type(self, data):
        os.write(self.master, data)

    def finish(self, timeout=TIMEOUT):
        """Waits for the program to end and reads the rest of the screen.
        Returns the exit code."""
        try:
            rc = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Timeout(f"terminal: program did not end; screen {self.screen!r}")
        deadline = time.monotonic() + 2.0
        while not self._eof and time.monotonic() < deadline:
            if not self._read_some(0.2):
                break
        return rc

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def close(self):
        self.kill()
        os.close(self.master)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
