"""Faults injected into a program's system calls with strace."""

import shutil
import subprocess
import tempfile
import unittest

from harness.env import TIMEOUT, require_native
from harness.spawn import Result
from harness.terminal import Terminal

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
