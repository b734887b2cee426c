"""Shared parts of the fault matrix on the real program binaries.

Every program, under every fault a real descriptor or an injected system call
can give, at every read and write where it can arise:

  - read() of standard input failing (EIO, EBADF, EISDIR, EPIPE: 161, 6, 5,
    31; a read's EPIPE is no reader gone, only a plain failure), the
    n-th one for n = 1, 2, ... until the fault is no longer met, with
    standard input a file, a pipe and a terminal;
  - write() of standard output failing (EIO, ENOSPC, EBADF, EPIPE), the n-th
    one, once and from then on, with standard output a file, a pipe, a
    terminal and /dev/null; the report's one-byte writes included;
  - standard input closed, a directory; standard output closed, /dev/full,
    a pipe whose reader has gone; every combination with every input;
  - a file size limit at every byte of the output;
  - Ctrl-C at every wait, and while a write is under way.

The expected outcome of every run comes from the fault-free run of the same
input, traced: which statement each read and write belongs to, and what each
write carried. Each program's dialogue table (programs/<name>/dialogue.json:
its statements, and the inputs marked for the real binaries) is all that is
written down.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from cases import dialogue
from harness import env, reports, spawn, strace, texts

CRLF = b"\r\n"
REPORT_LEN = len(b"Runtime error 000 at 0000:0000!\r\n")
WORKERS = 8

# Each program's statements as letters (W: a write statement, R: a read
# statement, in the order of the main block; A: a write with one check per
# answer, and each input names the answer it gets) and its inputs (name,
# lines, how the fault-free run ends, answer): those of its dialogue table
# that the matrix runs on the real binaries.
def _matrix_of(table):
    inputs = [(i["name"], [line.encode("ascii") for line in i["lines"]], i["code"], i["answer"])
              for i in table["inputs"] if i["binaries"]]
    if not inputs:
        raise ValueError("no input for the real binaries: the matrix would pass on nothing")
    return dialogue.kinds(table), inputs


PROGRAMS = {name: _matrix_of(dialogue.program(name)) for name, _ in dialogue.programs()}


def site_of(name, statements, s, answer):
    """The key of statement s's check: the answer's own check for an A."""
    return (name, s, answer if statements[s] == "A" else 0)

# Codes: errno -> code, on a device or pipe and on a regular file.
READ_CODES = {"EIO": 161, "EBADF": 6, "EISDIR": 5, "EPIPE": 31}
WRITE_CODES = {
    "file": {"EIO": 160, "ENOSPC": 101, "EBADF": 6},
    "pipe": {"EIO": 160, "EPIPE": 160, "EBADF": 6},
    "tty": {"EIO": 160, "ENOSPC": 160, "EBADF": 6},
    "/dev/null": {"EIO": 160, "ENOSPC": 160},
}
DEVICE = {"file": False, "pipe": False, "tty": True, "/dev/null": True}


def data_of(lines):
    return b"".join(line + CRLF for line in lines)


def typed_of(lines):
    # A terminal takes LF for Enter; ^D at the start of a line is the end of
    # data for one read, so enough of them follow for every later read.
    return b"".join(line + b"\n" for line in lines) + b"\x04" * 16


# ---------------------------------------------------------------------------
# One run with every kind of standard stream


class Streams:
    """Sets up standard input and output for one child and collects what it
    wrote. stdin: file, pipe, tty, closed, dir. stdout: file, pipe, tty,
    /dev/null, /dev/full, closed, broken-pipe. stdin and stdout on a terminal
    share one pseudo-terminal (echo off, so the screen is the output)."""

    def __init__(self, tmp, data, lines, stdin, stdout):
        self.fds, self.close_in_child, self.paths = {}, [], {}
        self.master = self.slave = None
        self.reader = None
        self.chunks = []
        if "tty" in (stdin, stdout):
            self.master, self.slave = os.openpty()
            attrs = termios.tcgetattr(self.slave)
            attrs[1] &= ~termios.OPOST
            attrs[3] = (attrs[3] | termios.ICANON) & ~termios.ECHO
            termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
            self.tty = os.ttyname(self.slave)
        if stdin == "file":
            path = os.path.join(tmp, "stdin")
            with open(path, "wb") as f:
                f.write(data)
            self.fds[0] = os.open(path, os.O_RDONLY)
            self.paths["in"] = path
        elif stdin == "pipe":
            r, w = os.pipe()
            os.write(w, data)
            os.close(w)
            self.fds[0] = r
            self.paths["in"] = f"pipe:[{os.fstat(r).st_ino}]"
        elif stdin == "tty":
            self.fds[0] = self.slave
            self.paths["in"] = self.tty
            os.write(self.master, typed_of(lines))
        elif stdin == "closed":
            self.fds[0] = os.open(os.devnull, os.O_RDONLY)
            self.close_in_child.append(0)
        elif stdin == "dir":
            self.fds[0] = os.open(tmp, os.O_RDONLY | os.O_DIRECTORY)
        else:
            raise ValueError(stdin)
        self.out_path = None
        if stdout == "file":
            self.out_path = os.path.join(tmp, "stdout")
            self.fds[1] = os.open(self.out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            self.paths["out"] = self.out_path
        elif stdout == "pipe":
            r, w = os.pipe()
            self.fds[1] = w
            self.paths["out"] = f"pipe:[{os.fstat(w).st_ino}]"
            self._collect(r)
        elif stdout == "tty":
            self.fds[1] = self.slave
            self.paths["out"] = self.tty
            self._collect(self.master, tty=True)
        elif stdout in ("/dev/null", "/dev/full"):
            self.fds[1] = os.open(stdout, os.O_WRONLY)
            self.paths["out"] = stdout
        elif stdout == "closed":
            self.fds[1] = os.open(os.devnull, os.O_WRONLY)
            self.close_in_child.append(1)
        elif stdout == "broken-pipe":
            self.fds[1] = spawn.broken_pipe()
        else:
            raise ValueError(stdout)

    def _collect(self, fd, tty=False):
        def pump():
            while True:
                try:
                    b = os.read(fd, 4096)
                except OSError:  # EIO: the terminal's last user has gone
                    b = b""
                if not b:
                    break
                self.chunks.append(b)
            if not tty:
                os.close(fd)

        self.reader = threading.Thread(target=pump, daemon=True)
        self.reader.start()

    def started(self):
        """Drops the parent's copies of the child's descriptors."""
        for fd in set(self.fds.values()):
            os.close(fd)

    def output(self):
        if self.reader is not None:
            self.reader.join(env.TIMEOUT)
        if self.master is not None:
            os.close(self.master)
        if self.out_path:
            with open(self.out_path, "rb") as f:
                return f.read()
        return b"".join(self.chunks)


def run_once(binary, lines, stdin="file", stdout="file", strace=None, fsize=None, on_start=None):
    """One run. strace: a function of the stream paths giving strace options
    (-P and -e), or None. on_start(proc, streams) runs once the child is
    started. Returns (exit code, output, stderr)."""
    with tempfile.TemporaryDirectory(prefix="faultmatrix-") as tmp:
        s = Streams(tmp, data_of(lines), lines, stdin, stdout)
        argv = [binary]
        if strace is not None:
            argv = ["strace", "-f", "-qq"] + strace(s.paths) + argv
        setup = spawn.child_setup(fsize=fsize, close=s.close_in_child)
        proc = spawn.popen(argv, stdin=s.fds[0], stdout=s.fds[1], stderr=subprocess.PIPE,
                        preexec_fn=setup, close_fds=True)
        s.started()
        try:
            if on_start is not None:
                on_start(proc, s)
            _, err = proc.communicate(timeout=env.TIMEOUT)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            raise env.Timeout(f"{argv} (stdin {stdin}, stdout {stdout}) did not end within {env.TIMEOUT} s")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        return proc.returncode, s.output(), err


def run(binary, lines, **kw):
    """run_once, again when strace itself failed (it says so on standard
    error, which the programs never write): a busy machine can make it lose
    its tracee."""
    for _ in range(3):
        got = run_once(binary, lines, **kw)
        if not (kw.get("strace") and got[0] == 1 and got[2].startswith(b"strace: ")):
            break
    return got


def inject(syscall, errno_name, when, which):
    def options(paths):
        return ["-o", "/dev/null", "-P", paths[which], "-e", f"trace={syscall}",
                "-e", f"inject={syscall}:error={errno_name}:when={when}"]

    return options


# ---------------------------------------------------------------------------
# The fault-free run, traced

CALL_RE = re.compile(rb'^\d+\s+(read|write)\((\d+), "((?:\\x[0-9a-f]{2})*)"(?:\.\.\.)?, \d+\)\s+= (-?\d+)')


class Model:
    """A fault-free run of one input: how it ends with standard output a file,
    and, traced with standard output a terminal, the statement of every read
    of standard input (of the given kind) and the bytes of every statement's
    write."""

    def __init__(self, binary, statements, lines, stdin, traced=True):
        statements = statements.replace("A", "W")
        self.statements, self.lines = statements, lines
        self.rc, self.out, _ = run(binary, lines, stdin=stdin)
        self.dialogue, _ = reports.parse_report(self.out)
        self.report = self.out[len(self.dialogue):]
        if not traced:
            return
        with tempfile.NamedTemporaryFile(prefix="faultmatrix-trace-") as log:
            def trace(paths):
                return ["-o", log.name, "-s", "65535", "-xx", "-P", paths["in"], "-P", paths["out"],
                        "-e", "trace=read,write"]

            rc, screen, _ = run(binary, lines, stdin=stdin, stdout="tty", strace=trace)
            calls = []
            with open(log.name, "rb") as f:
                trace_lines = f.read().splitlines()
            for line in trace_lines:
                m = CALL_RE.match(line)
                # A write to a terminal goes through a descriptor of its own
                # on the same path (the layer's non-blocking twin).
                if m and (m.group(1), m.group(2) == b"0") in ((b"read", True), (b"write", False)):
                    calls.append((m.group(1).decode(), bytes.fromhex(m.group(3).replace(b"\\x", b"").decode())))
        assert rc == self.rc and screen == self.out, \
            f"a terminal and a file get the same run: {rc} {screen!r} / {self.rc} {self.out!r}"
        writes = [b for kind, b in calls if kind == "write"]
        if self.report:
            assert [bytes([c]) for c in self.report] == writes[-REPORT_LEN:], "the report goes a byte at a time"
            writes = writes[:-REPORT_LEN]
        # Walk the calls: each write statement is one write at its end, and no
        # two read statements follow each other.
        self.read_stmt, self.writes = [], []  # writes: (statement, bytes)
        pos, w = -1, 0
        for kind, b in calls:
            if kind == "read":
                if pos < 0 or statements[pos] != "R":
                    pos = statements.index("R", pos + 1)
                self.read_stmt.append(pos)
            elif w < len(writes):
                pos = statements.index("W", pos + 1)
                self.writes.append((pos, b))
                w += 1
        assert b"".join(b for _, b in self.writes) == self.dialogue

    def before(self, s):
        """Every statement's output before statement s."""
        return b"".join(b for t, b in self.writes if t < s)


class Sites:
    """The location each check site reported, over all runs."""

    def __init__(self):
        self.at = {}

    def add(self, site, out):
        _, rep = reports.parse_report(out)
        if rep is not None:
            self.at.setdefault(site, set()).add(rep.location)

    def check(self, test):
        owners = {}  # site keys begin with the program's name
        for site, locations in self.at.items():
            test.assertEqual(1, len(locations), f"{site}: one location, not {locations}")
            for loc in locations:
                test.assertEqual(0, loc[0], f"{site}: {loc} lies in the main block, segment 0000")
                key = (site[0], loc)
                test.assertNotIn(key, owners, f"{site} and {owners.get(key)} share {loc}")
                owners[key] = site


# ---------------------------------------------------------------------------


class MatrixTest(unittest.TestCase):
    """Base of the matrix tests: a pool of workers, the run count, checks."""

    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.binaries = {name: env.require_program(name) for name in PROGRAMS}
        cls.runs = 0
        cls.pool = ThreadPoolExecutor(WORKERS)

    @classmethod
    def tearDownClass(cls):
        cls.pool.shutdown()
        print(f"\n{cls.__name__}: {cls.runs} runs", file=sys.stderr)

    def parallel(self, jobs):
        """Runs (key, function) jobs on the pool; returns {key: result}."""
        futures = {key: self.pool.submit(fn) for key, fn in jobs}
        type(self).runs += len(futures)
        return {key: f.result() for key, f in futures.items()}

    def expect(self, what, got, rc, out, report=None, sites=None, site=None):
        """got: (exit code, output, stderr). report: the code of the report
        that must end the output (None: no report; the output is exact)."""
        grc, gout, gerr = got
        self.assertEqual(rc, grc, f"{what}: exit code; output {gout!r}")
        if report is None:
            self.assertEqual(texts.show(out), texts.show(gout), f"{what}: output")
        else:
            before, rep = reports.parse_report(gout)
            self.assertIsNotNone(rep, f"{what}: no report at the end of {gout!r}")
            self.assertEqual(texts.show(out), texts.show(before), f"{what}: output before the report")
            self.assertEqual(report, rep.code, f"{what}: report code")
            if sites is not None:
                sites.add(site, gout)
        self.assertEqual(b"", gerr, f"{what}: standard error")

    def models(self, stdin, traced=True):
        if traced:
            strace.require_strace()
        return {(name, case): Model(self.binaries[name], statements, lines, stdin, traced)
                for name, (statements, cases) in PROGRAMS.items() for case, lines, _, _ in cases}

    def cases(self):
        for name, (statements, cases) in PROGRAMS.items():
            for case, lines, rc, answer in cases:
                yield name, statements, case, lines, rc, answer
