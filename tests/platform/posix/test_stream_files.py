"""Named files and the standard handles as a program of one's own meets them
(tests/platform/posix/stream_files.cpp over the library and the real layer): opening,
appending, writing and reading, a row for each kind of handle; and two
programs, one after the other, on one input file."""

import contextlib
import os
import socket
import subprocess
import tempfile
import unittest

from cases import circle, dialogue, elapsed, scholarship
from harness.env import BIN_DIR, EMULATOR, TIMEOUT, require_native, require_program
from harness.spawn import child_setup
from harness.terminal import Terminal
from harness.texts import CRLF
from harness.waits import wait_blocked_in_read

APPENDED, WRITTEN = b"APPENDED\r\n", b"WRITTEN\r\n"
NOBODY = 65534


def stream_files():
    path = os.path.join(BIN_DIR, "tests", "platform", "posix", "stream_files")
    if not os.access(path, os.X_OK):
        raise unittest.SkipTest(f"{path} is not built")
    return path


def as_user(nobody):
    """A child set-up that, with nobody under root, runs the child as nobody,
    so that file permissions are checked as for any user."""
    def preexec():
        child_setup()()
        if nobody and os.getuid() == 0:
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
    return preexec


def run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, nobody=False):
    p = subprocess.run(EMULATOR + [stream_files()] + args, stdin=stdin, stdout=stdout,
                       stderr=subprocess.PIPE, timeout=TIMEOUT, preexec_fn=as_user(nobody))
    return p.returncode, p.stdout


def require_permissions_checked():
    """Under root, skips unless nobody may run the program (the build may lie
    in a folder that only root can enter)."""
    if os.getuid() != 0:
        return
    try:
        run(["fill", "0"], nobody=True)
    except (PermissionError, subprocess.SubprocessError) as e:
        raise unittest.SkipTest(f"root, and nobody cannot run {stream_files()}: {e}")


@contextlib.contextmanager
def workdir():
    """A directory that the child, run as nobody, may write in."""
    with tempfile.TemporaryDirectory(prefix="stream-files-") as d:
        os.chmod(d, 0o777)
        yield d


def make(path, data, mode=0o644):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
    if os.getuid() == 0:
        os.chown(path, NOBODY, NOBODY)


def content(path):
    with open(path, "rb") as f:
        return f.read()


class Seek(unittest.TestCase):
    """dos_seek to the end of standard input of each kind: the code and the
    position, exact beyond 4 GiB."""

    def test_end_of_each_kind(self):
        import fcntl
        big = (5 << 30) + 3
        with workdir() as d:
            path, sparse, fifo = (os.path.join(d, n) for n in ("f", "sparse", "fifo"))
            make(path, b"0123456789")
            make(sparse, b"")
            os.truncate(sparse, big)
            os.mkfifo(fifo)
            r, w = os.pipe()
            fcntl.fcntl(r, fcntl.F_SETFL, os.O_NONBLOCK)
            theirs, ours = socket.socketpair()
            opened = {
                "regular file": (os.open(path, os.O_RDONLY), b"0 10"),
                "opened for appending": (os.open(path, os.O_RDWR | os.O_APPEND), b"0 10"),
                "sparse over 4 GiB": (os.open(sparse, os.O_RDONLY), b"0 %d" % big),
                "pipe": (os.dup(w), b"31 0"),
                "non-blocking pipe": (os.dup(r), b"31 0"),
                "FIFO": (os.open(fifo, os.O_RDWR), b"31 0"),
                "socket": (theirs.detach(), b"31 0"),
                "/dev/null": (os.open(os.devnull, os.O_RDONLY), b"0 0"),
            }
            try:
                for kind, (fd, said) in opened.items():
                    with self.subTest(kind=kind):
                        self.assertEqual(run(["seek", "0"], stdin=fd), (0, said + CRLF))
                with self.subTest(kind="closed handle"):
                    self.assertEqual(run(["seek", "9"]), (0, b"6 0" + CRLF))
            finally:
                for fd, _ in opened.values():
                    os.close(fd)
                for fd in (r, w):
                    os.close(fd)
                ours.close()
                os.unlink(sparse)

    def test_end_of_a_terminal(self):
        require_native("the terminal driver")
        with Terminal([stream_files(), "seek", "0"]) as t:
            self.assertEqual(t.finish(), 0)
            self.assertIn(b"31 0" + CRLF, t.screen)


class NamedFiles(unittest.TestCase):
    """text_open_append and text_open_write on named files of each kind: the
    exit code (0, or the failing open's code) and what the file then holds."""

    def test_regular_files(self):
        long_tail = b"x" * 200
        rows = [
            # (operation, contents before, mode, exit code, contents after)
            ("append", b"earlier\r\n", 0o644, 0, b"earlier\r\n" + APPENDED),
            ("append", b"", 0o644, 0, APPENDED),
            # Ctrl-Z in the last 128 bytes: cut at the first one there.
            ("append", b"one\x1atwo\x1a", 0o644, 0, b"one" + APPENDED),
            # A Ctrl-Z before the last 128 bytes stays.
            ("append", b"one\x1a" + long_tail, 0o644, 0, b"one\x1a" + long_tail + APPENDED),
            ("append", b"earlier\r\n", 0o200, 0, b"earlier\r\n" + APPENDED),  # write-only
            ("append", b"earlier\r\n", 0o444, 5, b"earlier\r\n"),  # read-only
            ("write", b"earlier\r\n", 0o644, 0, WRITTEN),
            ("write", b"earlier\r\n", 0o200, 0, WRITTEN),  # write-only, as the shell's >
            ("write", b"earlier\r\n", 0o444, 5, b"earlier\r\n"),
            ("numbers", b"first\r\nsecond\r\n", 0o200, 5, b"first\r\nsecond\r\n"),
        ]
        for op, before, mode, rc, after in rows:
            with self.subTest(op=op, before=before[:12], mode=oct(mode)), workdir() as d:
                if mode != 0o644:
                    require_permissions_checked()
                path = os.path.join(d, "f")
                make(path, before, mode)
                self.assertEqual(run([op, path], nobody=mode != 0o644)[0], rc)
                self.assertEqual(content(path), after)

    def test_appending_to_a_file_over_4_gib(self):
        # A sparse file: its end lies beyond what 32 bits can hold.
        size = (5 << 30) + 3
        with workdir() as d:
            path = os.path.join(d, "big")
            make(path, b"head")
            with open(path, "r+b") as f:
                try:
                    f.truncate(size - 6)
                    f.seek(size - 6)
                    f.write(b"tail\x1a\x1a")
                except OSError as e:
                    self.skipTest(f"no sparse file of 5 GiB here: {e}")
            try:
                self.assertEqual(run(["append", path])[0], 0)
                self.assertEqual(os.path.getsize(path), size - 2 + len(APPENDED))
                with open(path, "rb") as f:
                    self.assertEqual(f.read(4), b"head")
                    f.seek(size - 6)
                    self.assertEqual(f.read(), b"tail" + APPENDED)
            finally:
                os.unlink(path)

    def test_other_kinds(self):
        with workdir() as d:
            fifo, sock_path = os.path.join(d, "fifo"), os.path.join(d, "sock")
            os.mkfifo(fifo)
            os.chmod(fifo, 0o666)
            sock = socket.socket(socket.AF_UNIX)
            sock.bind(sock_path)
            os.chmod(sock_path, 0o777)
            try:
                rows = [
                    # (operation, name, exit code)
                    ("append", "/dev/null", 0),
                    ("write", "/dev/null", 0),
                    ("numbers", "/dev/null", 0),
                    ("append", d, 5),  # a directory
                    ("write", d, 5),
                    ("append", os.path.join(d, "missing"), 2),
                    ("numbers", os.path.join(d, "missing"), 2),
                    ("write", os.path.join(d, "no", "such"), 2),  # ENOENT: no such folder
                    ("append", sock_path, 31),  # a socket cannot be opened by name
                ]
                for op, name, rc in rows:
                    with self.subTest(op=op, name=os.path.basename(name)):
                        self.assertEqual(run([op, name])[0], rc)
                # A FIFO with a reader: written to, appending or not.
                for op, written in (("append", APPENDED), ("write", WRITTEN)):
                    with self.subTest(op=op, name="fifo"):
                        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
                        try:
                            rc = run([op, fifo])[0]
                            got = os.read(reader, 4096)
                        finally:
                            os.close(reader)
                        self.assertEqual((rc, got), (0, written))
            finally:
                sock.close()

    def test_a_name_longer_than_79_bytes_touches_no_file(self):
        # The bound name is cut at 79 bytes: the open fails with 3 (path not
        # found), and the file of the cut name is neither created nor touched.
        with workdir() as d:
            cut = os.path.join(d, "n" * (79 - len(d) - 1))
            longer = cut + "-and-more"
            exact = cut  # exactly 79 bytes: opened as named
            self.assertEqual(len(cut), 79)
            for op in ("write", "append", "numbers"):
                with self.subTest(op=op, name="missing cut file"):
                    self.assertEqual(run([op, longer])[0], 3)
                    self.assertFalse(os.path.exists(cut))
                with self.subTest(op=op, name="existing cut file"):
                    make(cut, b"keep\r\n")
                    self.assertEqual(run([op, longer])[0], 3)
                    self.assertEqual(content(cut), b"keep\r\n")
                    os.unlink(cut)
            self.assertEqual(run(["write", exact])[0], 0)
            self.assertEqual(content(exact), WRITTEN)


class StandardOutput(unittest.TestCase):
    """text_open_append and text_close on standard output of each kind."""

    def test_appending_writes_at_the_end(self):
        # { echo header-line; prog; } > o: the shell's > gives a write-only
        # handle whose offset is after what was written before. A Ctrl-Z at
        # the end is cut where the look-back can read it, also on a handle
        # opened for appending, whose writes then land at the cut.
        header, ctrl_z = b"header-line\n", b"abc\x1a"
        for flags, before, after in (
                (os.O_WRONLY, header, header + APPENDED),
                (os.O_WRONLY | os.O_APPEND, header, header + APPENDED),
                (os.O_RDWR, header, header + APPENDED),
                (os.O_RDWR | os.O_APPEND, header, header + APPENDED),
                (os.O_WRONLY, ctrl_z, ctrl_z + APPENDED),  # not read: at the end
                (os.O_WRONLY | os.O_APPEND, ctrl_z, ctrl_z + APPENDED),
                (os.O_RDWR, ctrl_z, b"abc" + APPENDED),
                (os.O_RDWR | os.O_APPEND, ctrl_z, b"abc" + APPENDED)):
            with self.subTest(flags=flags, before=before), workdir() as d:
                path = os.path.join(d, "o")
                out = os.open(path, flags | os.O_CREAT | os.O_TRUNC, 0o666)
                try:
                    os.write(out, before)
                    rc = run(["append", "-"], stdout=out)[0]
                finally:
                    os.close(out)
                self.assertEqual((rc, content(path)), (0, after))

    def test_appending_to_streams(self):
        # A pipe, a non-blocking pipe, a socket, /dev/null: written as they come.
        import fcntl
        for kind in ("pipe", "non-blocking pipe", "socket", "/dev/null"):
            with self.subTest(kind=kind):
                if kind == "/dev/null":
                    with open(os.devnull, "wb") as null:
                        self.assertEqual(run(["append", "-"], stdout=null), (0, None))
                    continue
                if kind == "socket":
                    theirs, ours = socket.socketpair()
                    out, reader = theirs.detach(), ours
                    read = lambda: reader.makefile("rb").read()  # noqa: E731
                else:
                    r, out = os.pipe()
                    if kind.startswith("non-blocking"):
                        fcntl.fcntl(out, fcntl.F_SETFL, os.O_NONBLOCK)
                    read = lambda: content(r)  # noqa: E731
                try:
                    rc = run(["append", "-"], stdout=out)[0]
                finally:
                    os.close(out)
                self.assertEqual((rc, read()), (0, APPENDED))

    def test_a_terminal_gets_it_as_it_comes(self):
        require_native("the terminal driver")
        with Terminal([stream_files(), "append", "-"]) as t:
            self.assertEqual(t.finish(), 0)
            self.assertIn(APPENDED, t.screen)

    def test_closing_a_closed_output_writes_only_what_waits(self):
        # prog >&-: closing ConsoleOut writes nothing when nothing waits, so
        # the run ends with 0; waiting bytes meet the closed handle (6).
        for n, rc in ((0, 0), (5, 6)):
            with self.subTest(output=n):
                p = subprocess.run(["sh", "-c", 'exec "$@" >&-', "sh"] + EMULATOR
                                   + [stream_files(), "fill", str(n)], stdin=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, timeout=TIMEOUT, preexec_fn=as_user(False))
                self.assertEqual(p.returncode, rc)

    def test_closing_cuts_nothing_whatever_the_length(self):
        # prog 1<>f: the output overwrites the start of a 301-byte file, and
        # what lies after it stays, whether the last block is full or not.
        before = bytes(range(48, 48 + 43)) * 7
        for n in (256, 252, 0, 128, 301, 400):
            with self.subTest(output=n), workdir() as d:
                path = os.path.join(d, "f")
                make(path, before)
                fd = os.open(path, os.O_RDWR)
                try:
                    rc = run(["fill", str(n)], stdout=fd)[0]
                finally:
                    os.close(fd)
                self.assertEqual((rc, content(path)), (0, b"x" * n + before[n:]))


class NamedTerminal(unittest.TestCase):
    """/dev/tty opened by name reads as standard input on a terminal does."""

    def numbers(self, typed):
        require_native("the wait for a read")
        with workdir() as d:
            out = os.path.join(d, "out")
            t = Terminal([stream_files(), "numbers", "/dev/tty"], stdin=os.devnull, stdout=out)
            with t:
                for piece in typed:
                    wait_blocked_in_read(t.proc.pid)
                    t.type(piece)
                rc = t.finish()
            return rc, content(out)

    def test_each_typed_line_ends_in_cr_lf(self):
        self.assertEqual(self.numbers([b"12\n", b"34\n", b"56\n"]), (0, b"12\r\n34\r\n56\r\n"))

    def test_one_ctrl_d_ends_the_data_for_good(self):
        self.assertEqual(self.numbers([b"12\n", b"\x04"]), (0, b"12\r\n0\r\n0\r\n"))


class TwoProgramsOnOneInput(unittest.TestCase):
    """{ prog; prog; } < f: each run takes what it consumed and leaves the rest
    to the next one, on one open file."""

    # program -> two runs: what is typed, the answer written
    RUNS = dialogue.by_program({
        "elapsed": [(b"3700\r\n\r\n", elapsed.answer(1, 61)), (b"7200\r\n\r\n", elapsed.answer(2, 120))],
        "circle": [(circle.lines(3, 4, 5, 0), circle.SAME), (circle.lines(1, 1, 1, 2), circle.NOT_SAME)],
        "scholarship": [(b"4.5\r\n\r\n", scholarship.HIGH), (b"4.2\r\n\r\n", scholarship.ORDINARY)],
    }, "TwoProgramsOnOneInput.RUNS")

    def test_the_second_run_starts_where_the_first_stopped(self):
        padding = b"\r\n" * 20000  # beyond the layer's own read-ahead
        for name, runs in self.RUNS.items():
            binary = require_program(name)
            for tail in (b"", padding):
                with self.subTest(program=name, tail=len(tail)), workdir() as d:
                    path = os.path.join(d, "in")
                    data = runs[0][0] + runs[1][0]
                    make(path, data + tail)
                    with open(path, "rb") as f:
                        outs = [subprocess.run(EMULATOR + [binary], stdin=f, capture_output=True,
                                               timeout=TIMEOUT).stdout for _ in runs]
                        offset = os.lseek(f.fileno(), 0, os.SEEK_CUR)
                    for (_, said), out in zip(runs, outs):
                        self.assertTrue(out.endswith(CRLF + said), out)
                    self.assertEqual(offset, len(data))


if __name__ == "__main__":
    unittest.main()
