"""Shared helpers for the tests that run the real program binaries.

The binaries live in $CONSOLE_RT_BIN/programs/<name>. Every run here is bounded
by a timeout; a run that outlives it is killed and fails the test.

Helpers:
  run()          one run with stdin/stdout as regular files, pipes, closed
                 descriptors, directories or devices, optional file size limit
                 and an optional wrapper command (strace fault injection).
  Terminal       the program on a pseudo-terminal (canonical mode with echo).
  parse_report() the run-time error line at the end of the output.
  source_line()  addr2line on a reported location.
"""

import fcntl
import os
import platform
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import threading
import time
import unittest

CRLF = b"\r\n"
TIMEOUT = 20.0  # seconds for one run; generous for the sanitizer build

BIN_DIR = os.environ.get("CONSOLE_RT_BIN", "")
SANITIZE = os.environ.get("CONSOLE_RT_SANITIZE", "0") not in ("", "0", "OFF", "off", "FALSE", "false")

# A cross build's binaries run under an emulator (qemu-user), which the test
# run puts before every binary of the build that a test starts
# (tests/support/emulated/sitecustomize.py); and the target's addr2line.
# Both empty for a native build.
EMULATOR = os.environ.get("CONSOLE_RT_EMULATOR", "").split()
ADDR2LINE = os.environ.get("CONSOLE_RT_ADDR2LINE") or "addr2line"
# A Windows build's binaries end in .exe.
EXE_SUFFIX = os.environ.get("CONSOLE_RT_EXE_SUFFIX", "")


def require_native(what):
    """Skips under an emulator: `what` (a tracer, valgrind, ldd) would see the
    emulator instead of the program."""
    if EMULATOR:
        raise unittest.SkipTest(f"{what} does not see through the emulator {EMULATOR[0]}")

# ---------------------------------------------------------------------------
# Binaries and texts


def program_path(name):
    return os.path.join(BIN_DIR, "programs", name + EXE_SUFFIX)


def require_program(name):
    """The path of a program binary, or SkipTest when it has not been built."""
    if not BIN_DIR:
        raise unittest.SkipTest("CONSOLE_RT_BIN is not set (point it at a cmake build directory)")
    path = program_path(name)
    if not os.access(path, os.X_OK):
        raise unittest.SkipTest(f"{name} is not built yet: no executable {path}")
    return path


def cp866(text):
    """The code page 866 bytes of a text, as the programs write it."""
    return text.encode("cp866")


def show(data):
    """Bytes for a failure message: repr plus the cp866 reading."""
    try:
        readable = data.decode("cp866")
    except Exception:  # noqa: BLE001 - only for display
        readable = "?"
    return f"{data!r}\n      as cp866: {readable!r}"


# ---------------------------------------------------------------------------
# The run-time error line

REPORT_RE = re.compile(rb"Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})!\r\n\Z")


class Report:
    def __init__(self, code, segment, offset):
        self.code, self.segment, self.offset = code, segment, offset

    @property
    def location(self):
        return (self.segment, self.offset)

    @property
    def linear(self):
        return self.segment * 16 + self.offset

    def __repr__(self):
        return f"Runtime error {self.code:03d} at {self.segment:04X}:{self.offset:04X}"


def parse_report(out):
    """(dialogue bytes, Report) when out ends in a well-formed report line,
    else (out, None)."""
    m = REPORT_RE.search(out)
    if not m:
        return out, None
    return out[: m.start()], Report(int(m.group(1)), int(m.group(2), 16), int(m.group(3), 16))


def report_line(code, location):
    seg, off = location
    return b"Runtime error %03d at %04X:%04X!\r\n" % (code, seg, off)


# ---------------------------------------------------------------------------
# Child set-up


def _child_setup(fsize=None, close=(), controlling_tty=None):
    """A preexec function: the break key at its default disposition (we may
    have been started with SIGINT ignored), optional file size limit, fds to
    close, and an optional controlling terminal."""

    def setup():
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        if fsize is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))
        for fd in close:
            os.close(fd)
        if controlling_tty is not None:
            fcntl.ioctl(controlling_tty, termios.TIOCSCTTY, 0)

    return setup


# A child forked by one thread holds a copy of every descriptor another thread
# has open at that moment until it execs: the read end of a pipe meant to have
# no reader, say, so that a write into it succeeds. Children are started under
# this lock, and a descriptor that must be gone from every child is closed
# under it too.
SPAWN_LOCK = threading.Lock()


def popen(*args, **kw):
    """subprocess.Popen under SPAWN_LOCK: returns once the child has exec'd."""
    with SPAWN_LOCK:
        return subprocess.Popen(*args, **kw)


class Result:
    def __init__(self, rc, out, err, argv):
        self.rc, self.out, self.err, self.argv = rc, out, err, argv

    def __repr__(self):
        return f"exit {self.rc}, stdout {self.out!r}, stderr {self.err!r}"


class Timeout(AssertionError):
    pass


def broken_pipe():
    """The write end of a pipe whose reader has gone, in no child either."""
    with SPAWN_LOCK:
        reader, writer = os.pipe()
        os.close(reader)
    return writer


def run(binary, stdin=b"", *, stdin_kind="file", stdout_kind="file", fsize=None,
        wrapper=None, timeout=TIMEOUT):
    """Runs binary once and returns a Result.

    stdin_kind:  "file" (a regular file holding stdin), "pipe" (written and
                 closed), "closed" (fd 0 closed), "dir" (a directory).
    stdout_kind: "file" (a regular file, read back), "pipe", "closed",
                 "broken-pipe" (a pipe whose read end is closed), or a device
                 path such as "/dev/full" or "/dev/null" (out is then b"").
    fsize:       RLIMIT_FSIZE in bytes for the child.
    wrapper:     a function (stdin_path, stdout_path) -> argv prefix, e.g. an
                 strace command; the paths are None when not files.
    The Result also carries stdin_offset: for a file, where the shared file
    offset stood after the run (how far the program read).
    """
    with tempfile.TemporaryDirectory(prefix="progtest-") as tmp:
        close = []
        in_path = out_path = None
        in_obj = out_obj = None
        try:
            if stdin_kind == "file":
                in_path = os.path.join(tmp, "stdin")
                with open(in_path, "wb") as f:
                    f.write(stdin)
                in_obj = open(in_path, "rb")
            elif stdin_kind == "pipe":
                in_obj = subprocess.PIPE
            elif stdin_kind == "closed":
                in_obj = subprocess.DEVNULL
                close.append(0)
            elif stdin_kind == "dir":
                in_path = tmp
                in_obj = os.open(tmp, os.O_RDONLY | os.O_DIRECTORY)
            else:
                raise ValueError(stdin_kind)

            if stdout_kind == "file":
                out_path = os.path.join(tmp, "stdout")
                out_obj = open(out_path, "wb")
            elif stdout_kind == "pipe":
                out_obj = subprocess.PIPE
            elif stdout_kind == "closed":
                out_obj = subprocess.DEVNULL
                close.append(1)
            elif stdout_kind == "broken-pipe":
                out_obj = broken_pipe()
            elif stdout_kind.startswith("/dev/"):
                out_path = stdout_kind
                out_obj = open(stdout_kind, "wb")
            else:
                raise ValueError(stdout_kind)

            argv = [binary]
            if wrapper is not None:
                argv = list(wrapper(in_path, out_path)) + argv
            proc = popen(
                argv, stdin=in_obj, stdout=out_obj, stderr=subprocess.PIPE,
                preexec_fn=_child_setup(fsize=fsize, close=close), close_fds=True)
            try:
                out, err = proc.communicate(stdin if stdin_kind == "pipe" else None, timeout=timeout)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.communicate()
                raise Timeout(f"{argv} did not end within {timeout} s (stdin {stdin!r})")
            offset = os.lseek(in_obj.fileno(), 0, os.SEEK_CUR) if stdin_kind == "file" else None
            if stdout_kind == "file":
                out_obj.close()
                with open(out_path, "rb") as f:
                    out = f.read()
            elif stdout_kind != "pipe":
                out = b""
            result = Result(proc.returncode, out, err, argv)
            result.stdin_offset = offset
            return result
        finally:
            for obj in (in_obj, out_obj):
                if hasattr(obj, "close"):
                    obj.close()
                elif isinstance(obj, int) and obj >= 0:
                    os.close(obj)


# ---------------------------------------------------------------------------
# The process waiting in a read

# System calls by number on the machines whose numbers are known here.
SYSCALLS = {
    "x86_64": {"read": 0, "write": 1, "poll": 7, "select": 23, "pselect6": 270, "ppoll": 271},
    "aarch64": {"read": 63, "write": 64, "pselect6": 72, "ppoll": 73},
}.get(platform.machine())
# The polls that may come before a read or a write.
POLLS = ("poll", "select", "pselect6", "ppoll")
_STANDARD_FD = {"read": 0, "write": 1}


def read_syscalls(pid):
    """How many read system calls the process has completed; None when
    /proc does not tell."""
    try:
        with open(f"/proc/{pid}/io") as f:
            for line in f:
                if line.startswith("syscr:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def sleeping_in(pid):
    """(number, first argument) of the system call the process sleeps in;
    None while it runs or may run at once, or sleeps outside a system call;
    True when it sleeps and /proc does not tell in what."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
    except OSError:
        fields = []
    if fields:
        # The kernel names the call only of a task that is off the processor
        # and not runnable; otherwise "running", or -1 outside a call.
        return (int(fields[0]), int(fields[1], 16)) if fields[0].isdigit() else None
    try:  # not readable here: the state is all there is to go by
        with open(f"/proc/{pid}/stat") as f:
            return True if f.read().rsplit(")", 1)[1].split()[0] == "S" else None
    except (OSError, IndexError):
        return None


def blocked_in(pid, calls):
    """Whether the process sleeps in one of the named system calls; a read
    counts only of standard input, a write only to standard output."""
    call = sleeping_in(pid)
    if call is None or call is True or SYSCALLS is None:
        return call is not None
    nr, fd = call
    return any(SYSCALLS.get(name) == nr and _STANDARD_FD.get(name, fd) == fd for name in calls)


def blocked_in_read(pid):
    """Whether the process sleeps in a read of standard input, or in a poll
    (the one before such a read, or before a write that cannot go on)."""
    return blocked_in(pid, ("read",) + POLLS)


def wait_blocked_in_read(pid, min_reads=0, timeout=TIMEOUT):
    """Waits until the process sleeps waiting for input having completed at
    least min_reads read calls before. Returns the completed count: the
    sleeping read, if it is one, is the next."""
    deadline = time.monotonic() + timeout
    if min_reads and read_syscalls(pid) is None:
        time.sleep(0.3)  # no count to go by: give the earlier read time to return
    while time.monotonic() < deadline:
        # The count before and after the look: a read seen sleeping is then
        # none of those counted, and it cannot have returned as we looked.
        n = read_syscalls(pid)
        if (n is None or n >= min_reads) and blocked_in_read(pid) and read_syscalls(pid) == n:
            return n or 0
        time.sleep(0.005)
    raise Timeout(f"process {pid} did not come to wait in a read of standard input")


def pipe_holds(fd):
    """How many bytes wait in the pipe of which fd is either end."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


# Wine runs a program in processes of its own, behind the starter script, and
# where they wait cannot be read from /proc. There a program that has taken
# all of its input and has not ended within OPAQUE_SETTLE seconds counts as
# waiting (one that ends costs nothing: it is seen ending at once).
OPAQUE_EMULATOR = bool(EMULATOR) and os.path.basename(EMULATOR[0]).startswith("wine")
OPAQUE_SETTLE = 3.0


def wait_taken(proc, fd, timeout=TIMEOUT):
    """Waits until the process has ended, or has taken all that its input pipe
    (fd, our end) holds and sleeps waiting for more. Returns True when it
    waits."""
    deadline = time.monotonic() + timeout
    if OPAQUE_EMULATOR:
        while proc.poll() is None and pipe_holds(fd) and time.monotonic() < deadline:
            time.sleep(0.005)
        try:
            proc.wait(timeout=OPAQUE_SETTLE)
        except subprocess.TimeoutExpired:
            return True
        return False
    while proc.poll() is None:
        # The pipe found empty first: nothing comes into it after that, so a
        # read or poll seen sleeping then waits for good.
        if pipe_holds(fd) == 0 and blocked_in_read(proc.pid):
            return True
        if time.monotonic() > deadline:
            raise Timeout(f"{proc.args} neither ended nor came to wait for more input")
        time.sleep(0.005)
    return False


# ---------------------------------------------------------------------------
# Pipe input held open: does the program wait for more?


def still_waiting(binary, data, timeout=TIMEOUT):
    """Feeds data through a pipe that stays open. Returns (waiting, Result):
    waiting is True when the program took all of the data and then waited in
    a read for more; then the pipe is closed and the run finished."""
    with tempfile.TemporaryFile() as out:
        proc = popen([binary], stdin=subprocess.PIPE, stdout=out,
                     stderr=subprocess.PIPE, preexec_fn=_child_setup())
        try:
            proc.stdin.write(data)
            proc.stdin.flush()
            waiting = wait_taken(proc, proc.stdin.fileno(), timeout)
            proc.stdin.close()
            err = proc.stderr.read()
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            raise Timeout(f"{binary} did not end after its input pipe was closed")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stderr.close()
        out.seek(0)
        return waiting, Result(proc.returncode, out.read(), err, [binary])


def run_pipe_pieces(binary, pieces, timeout=TIMEOUT):
    """Writes the pieces through a pipe one at a time, each once the program
    has taken the one before and waits for more (so that each arrives in its
    own read), then closes it."""
    with tempfile.TemporaryFile() as out:
        proc = popen([binary], stdin=subprocess.PIPE, stdout=out,
                     stderr=subprocess.PIPE, preexec_fn=_child_setup())
        try:
            for piece in pieces:
                proc.stdin.write(piece)
                proc.stdin.flush()
                if not wait_taken(proc, proc.stdin.fileno(), timeout):
                    break  # ended: the result tells
            proc.stdin.close()
            err = proc.stderr.read()
            proc.wait(timeout=timeout)
        except (subprocess.TimeoutExpired, BrokenPipeError):
            proc.kill()
            proc.wait()
            raise
        finally:
            proc.stderr.close()
        out.seek(0)
        return Result(proc.returncode, out.read(), err, [binary])


# ---------------------------------------------------------------------------
# Pseudo-terminal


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
                preexec_fn=_child_setup(controlling_tty=tty_fd), close_fds=True)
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


# ---------------------------------------------------------------------------
# strace fault injection

_strace_ok = None


def require_strace():
    """Skips unless strace exists and may trace a child here."""
    global _strace_ok
    require_native("strace")
    if _strace_ok is None:
        if shutil.which("strace") is None:
            _strace_ok = "strace is not installed"
        else:
            try:
                r = subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"],
                                   capture_output=True, timeout=TIMEOUT)
                _strace_ok = True if r.returncode == 0 else \
                    f"strace cannot trace here (ptrace not permitted?): {r.stderr.decode(errors='replace').strip()}"
            except (OSError, subprocess.TimeoutExpired) as e:
                _strace_ok = f"strace did not run: {e}"
    if _strace_ok is not True:
        raise unittest.SkipTest(_strace_ok)


def inject(syscall, path, errno_name="EIO", when="1", sig=None):
    """A wrapper for run(): makes the `when`-th call of `syscall` on `path`
    (the stdin or stdout file) fail with errno_name, or, given sig (a name
    such as SIGINT), sends the program that signal as the call enters the
    kernel. Only calls that refer to that path are counted, so the loader's
    own reads play no part."""
    fault = f"signal={sig}" if sig else f"error={errno_name}"

    def wrapper(in_path, out_path):
        target = {"stdin": in_path, "stdout": out_path}.get(path, path)
        assert target, f"inject on {path}: that stream is not a file"
        return ["strace", "-f", "-qq", "-o", "/dev/null", "-P", target, "-e", f"trace={syscall}",
                "-e", f"inject={syscall}:{fault}:when={when}"]

    return wrapper


def write_fault_on_terminal(binary, stdin, when, timeout=TIMEOUT):
    """Standard input from a file holding stdin, standard output on a
    terminal whose when-th write fails with EIO. Returns a Result whose out is
    the screen."""
    require_strace()
    with tempfile.NamedTemporaryFile(prefix="progtest-") as f:
        f.write(stdin)
        f.flush()
        with Terminal([binary], stdin=f.name, wrapper=inject("write", "stdout", when=str(when))) as t:
            rc = t.finish(timeout)
            return Result(rc, t.screen, b"", [binary])


# ---------------------------------------------------------------------------
# Locations to source lines


def image_base(binary):
    """Where the linker placed the image: 0 for ELF (locations are file
    addresses), the preferred ImageBase from a PE header."""
    with open(binary, "rb") as f:
        head = f.read(4096)
    if head[:2] != b"MZ":
        return 0
    pe = int.from_bytes(head[0x3C:0x40], "little")
    optional = pe + 24
    if int.from_bytes(head[optional:optional + 2], "little") == 0x20B:  # PE32+
        return int.from_bytes(head[optional + 24:optional + 32], "little")
    return int.from_bytes(head[optional + 28:optional + 32], "little")


def source_line(binary, report):
    """addr2line on the byte before the reported point (inside the call).
    Returns (source path, line number, text of that line)."""
    if shutil.which(ADDR2LINE) is None:
        raise unittest.SkipTest(f"{ADDR2LINE} is not installed")
    r = subprocess.run([ADDR2LINE, "-e", binary, "%x" % (image_base(binary) + report.linear - 1)],
                       capture_output=True, timeout=TIMEOUT, check=True)
    where = r.stdout.decode().strip().split(" (discriminator")[0]
    path, _, line = where.rpartition(":")
    if not line.isdigit() or not os.path.exists(path):
        return where, None, None
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    n = int(line)
    return path, n, lines[n - 1] if 0 < n <= len(lines) else None


# ---------------------------------------------------------------------------
# Test case base


class ProgramTest(unittest.TestCase):
    """Base for one program's tests. PROGRAM names the binary; the whole class
    is skipped while it is not built."""

    PROGRAM = None
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.binary = require_program(cls.PROGRAM)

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
        for name, options, out, rc in cases:
            with self.subTest(name):
                r = self.run_program(good, **options)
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
