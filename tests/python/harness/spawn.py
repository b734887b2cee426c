"""Starting a program: its standard streams as regular files, pipes, closed
descriptors, directories or devices, an optional file size limit and an
optional wrapper command (strace); pipe input held open or fed in pieces."""

import fcntl
import os
import resource
import signal
import subprocess
import tempfile
import termios
import threading

from harness.env import TIMEOUT, Timeout
from harness.waits import wait_taken

def child_setup(fsize=None, close=(), controlling_tty=None):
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
                preexec_fn=child_setup(fsize=fsize, close=close), close_fds=True)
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


def still_waiting(binary, data, timeout=TIMEOUT):
    """Feeds data through a pipe that stays open. Returns (waiting, Result):
    waiting is True when the program took all of the data and then waited in
    a read for more; then the pipe is closed and the run finished."""
    with tempfile.TemporaryFile() as out:
        proc = popen([binary], stdin=subprocess.PIPE, stdout=out,
                     stderr=subprocess.PIPE, preexec_fn=child_setup())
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
                     stderr=subprocess.PIPE, preexec_fn=child_setup())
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
