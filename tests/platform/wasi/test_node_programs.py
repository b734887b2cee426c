"""The WebAssembly modules under Node (tools/wasm-run.mjs).

    test_node_programs.py PROGRAM [unittest options]
        one program's own test tables (tests/programs) through files, pipes
        and a terminal
    test_node_programs.py same-as-host [unittest options]
        every program and frame program on the inputs of the DOS run, stdin
        and stdout as files and as pipes: the host (Linux) build's bytes and
        exit codes, one location per check site, each leading to the source
        line that the host's location leads to (the divide error too)

The environment names the build (CONSOLE_RT_BIN), the host build
(CONSOLE_RT_HOST_BIN), Node with the runner as the emulator, and
llvm-addr2line (see web/CMakeLists.txt).
"""

import fcntl
import importlib
import os
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

from cases import dialogue
from cases.all_programs import PROGRAMS
from harness import env, waits
from harness.reports import parse_report, source_line
from harness.spawn import child_setup, run

BIN = os.path.abspath(os.environ.get("CONSOLE_RT_BIN", "") or "/nonexistent")
HOST_BIN = os.path.abspath(os.environ.get("CONSOLE_RT_HOST_BIN", "") or "/nonexistent")
# The programs' own tests (tests/programs/test_NAME.py, on PYTHONPATH), run
# here on the modules.
MODULES = {name: importlib.import_module("test_" + name) for name, _ in dialogue.programs()}

# What does not apply here: what strace injects or ldd and valgrind look at
# (those tests skip themselves under an emulator), the POSIX stream faults.
NOT_UNDER_NODE = {
    "test_stream_faults",
    # Node has no wait for a descriptor that its creator left non-blocking: the
    # runner retries such a read every few milliseconds, which the test does
    # not see as waiting.
    "test_non_blocking_pipes",
    # A module waits for a terminal's line in Node's event loop, which the
    # test does not see as a wait in a read.
    "test_break_writes_waiting_output",
    # Node puts /dev/null on a closed standard handle before any script runs:
    # the module reads the end of data there instead of failing.
    "elapsed.test_in_the_main_block",
    # Node cannot move a standard handle's shared offset: the bytes that
    # standard input's buffer holds unread are not given back at the end.
    "elapsed.test_final_wait_consumes_its_line_and_no_further",
}


def module_path(host_relative):
    """programs/NAME -> NAME.wasm, tests/NAME -> tests/NAME.wasm."""
    folder, name = os.path.split(host_relative)
    return os.path.join(BIN, name + ".wasm") if folder == "programs" else os.path.join(BIN, folder, name + ".wasm")


def require_module(name):
    path = module_path("programs/" + name)
    if not os.path.exists(path):
        raise unittest.SkipTest(f"{path} is not built")
    return path


# The programs' own tests find the modules where the web preset puts them.
env.require_program = require_module
# The runner waits for a pipe's data or room in Node's event loop: asleep in
# epoll_wait between its tries.
waits.POLLS += ("epoll_wait", "epoll_pwait")
if waits.SYSCALLS is not None:
    waits.SYSCALLS.update({"x86_64": {"epoll_wait": 232, "epoll_pwait": 281},
                              "aarch64": {"epoll_pwait": 22}}.get(os.uname().machine, {}))


def program_suite(program):
    loader = unittest.TestLoader()
    module = MODULES[program]
    tests = unittest.TestSuite()
    for cls in (module.RedirectedFiles, module.Locations, module.OnATerminal):
        for name in loader.getTestCaseNames(cls):
            if name not in NOT_UNDER_NODE and f"{program}.{name}" not in NOT_UNDER_NODE:
                tests.addTest(cls(name))
    return tests


def host_path(relative):
    path = os.path.join(HOST_BIN, relative)
    if not os.access(path, os.X_OK):
        raise AssertionError(f"the host build has no {path}: build the default preset first")
    return path


def place(binary, report):
    path, line, _ = source_line(binary, report)
    return os.path.basename(path), line


class SameAsHost(unittest.TestCase):
    KINDS = ("file", "pipe")

    @classmethod
    def setUpClass(cls):
        # In a folder of their own: a frame program creates a file where it runs.
        cls.runs = []  # (name, stdin kind, input, module run, host run)
        here = os.getcwd()
        with tempfile.TemporaryDirectory() as folder:
            os.chdir(folder)
            try:
                for name, (rel, inputs) in PROGRAMS.items():
                    for data in inputs:
                        host = run(host_path(rel), data)
                        for kind in cls.KINDS:
                            wasm = run(module_path(rel), data, stdin_kind=kind, stdout_kind=kind)
                            cls.runs.append((name, kind, data, wasm, host))
            finally:
                os.chdir(here)

    def test_same_bytes_and_exit_codes(self):
        codes = set()
        for name, kind, data, wasm, host in self.runs:
            with self.subTest(program=name, through=kind, stdin=data):
                (text, report), (host_text, host_report) = parse_report(wasm.out), parse_report(host.out)
                self.assertEqual((host_text, host.rc, b""), (text, wasm.rc, wasm.err))
                self.assertEqual(host_report and host_report.code, report and report.code, wasm.out[-40:])
                codes.add(wasm.rc)
        self.assertLessEqual({0, 2, 106, 200, 202, 205, 207}, codes, "the tables reach every ending")

    def test_one_location_per_check_site_leading_to_the_host_line(self):
        for name, (rel, _) in PROGRAMS.items():
            with self.subTest(program=name):
                sites = {}  # host location -> (host report, module locations)
                for _, _, _, wasm, host in (r for r in self.runs if r[0] == name):
                    (_, h), (_, w) = parse_report(host.out), parse_report(wasm.out)
                    if h and w:
                        sites.setdefault(h.location, (h, {}))[1][w.location] = w
                for h, found in sites.values():
                    self.assertEqual(1, len(found), f"site {h}: {list(found)}")
                    w = next(iter(found.values()))
                    want = place(host_path(rel), h)
                    self.assertIsNotNone(want[1], f"host line of {h}")
                    self.assertEqual(want, place(module_path(rel), w), f"{w} (host {h})")
                locations = [loc for _, found in sites.values() for loc in found]
                self.assertEqual(len(locations), len(set(locations)), f"sites share: {sites}")

    def test_divide_error_after_the_output(self):
        # What waits in ConsoleOut's buffer goes out first, then the report at
        # the division, for a zero divisor and for the quotient that does not fit.
        binary = module_path("tests/divide_after_output")
        self.assertEqual((0, b"held -14\r\n"), (run(binary, b"-100 7\r\n").rc, run(binary, b"-100 7\r\n").out))
        at = set()
        for data in (b"100 0\r\n", b"-2147483648 -1\r\n"):
            for kind in self.KINDS:
                with self.subTest(stdin=data, through=kind):
                    r = run(binary, data, stdin_kind=kind, stdout_kind=kind)
                    text, report = parse_report(r.out)
                    self.assertEqual((b"held ", 200, 200), (text, r.rc, report and report.code), r)
                    self.assertIn("a / b", source_line(binary, report)[2] or "")
                    at.add(report.location)
        self.assertEqual(1, len(at), f"one division, one location: {at}")

def until(condition, what):
    deadline = time.monotonic() + 20
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what} in 20 s")
        time.sleep(0.01)


def pipe_full(fd):
    size = fcntl.fcntl(fd, 1032)  # F_GETPIPE_SZ
    held = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
    return held > size - 8192  # within the last pages: no room for the next write


def waits_on_stdin(pid, module):
    """A native process asleep in its read (or poll); the runner waiting in
    Node's event loop, its standard input's pipe opened anew for that."""
    if not module:
        with open(f"/proc/{pid}/wchan") as f:
            return f.read() in ("pipe_read", "do_sys_poll", "do_select")
    targets = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            targets.append(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            pass  # closed as we looked
    return targets.count(os.readlink(f"/proc/{pid}/fd/0")) > 1


class SignalsAtWaits(unittest.TestCase):
    """A signal while the module waits for a pipe's data, or for room in a
    full pipe, ends the run at once as it ends the host build's: the break
    key with 255, SIGTERM and SIGHUP of the signal, the output written so far."""

    SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)

    def signalled_in_read(self, binary, sig):
        # elapsed waits for its number: stdin a pipe that stays open, empty
        p = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, preexec_fn=child_setup())
        try:
            until(lambda: waits_on_stdin(p.pid, binary.endswith(".wasm")), "wait for standard input")
            p.send_signal(sig)
            return p.wait(timeout=20), p.stdout.read()
        finally:
            p.kill()
            p.stdin.close()
            p.stdout.close()

    def signalled_in_write(self, binary, sig):
        ours, theirs = os.pipe()
        with tempfile.TemporaryFile() as i:
            i.write(b"100000\r\n")
            i.seek(0)
            p = subprocess.Popen([binary], stdin=i, stdout=theirs, preexec_fn=child_setup())
        os.close(theirs)
        try:
            until(lambda: pipe_full(ours) or p.poll() is not None, "full pipe")
            p.send_signal(sig)
            return p.wait(timeout=20)
        finally:
            p.kill()
            os.close(ours)

    def test_each_signal_ends_a_read_and_a_write_that_wait(self):
        for sig in self.SIGNALS:
            with self.subTest(signal=sig.name, at="a pipe's read"):
                want = self.signalled_in_read(host_path("programs/elapsed"), sig)
                self.assertEqual(want, self.signalled_in_read(module_path("programs/elapsed"), sig))
            with self.subTest(signal=sig.name, at="a write to a full pipe"):
                want = self.signalled_in_write(host_path("tests/long_output"), sig)
                self.assertEqual(want, self.signalled_in_write(module_path("tests/long_output"), sig))


class NamedFiles(unittest.TestCase):
    def test_a_relative_name_lands_in_the_working_directory_as_its_bytes(self):
        # named_files creates the file its input names, appends and reads it back
        for name in (b"f1.txt", "Имя.txt".encode("cp866"), b"sub/f2.txt"):
            with self.subTest(name=name):
                runs = []
                for binary in (host_path("tests/named_files"), module_path("tests/named_files")):
                    with tempfile.TemporaryDirectory() as folder:
                        os.mkdir(os.path.join(folder, "sub"))
                        p = subprocess.run([binary], input=name + b"\r\n", cwd=folder, capture_output=True)
                        with open(os.path.join(os.fsencode(folder), name), "rb") as f:
                            runs.append((p.returncode, parse_report(p.stdout)[0], f.read()))
                self.assertEqual(runs[0], runs[1])


class OwnStdio(unittest.TestCase):
    def test_stdio_written_at_the_end(self):
        # What the program's own C stdio still holds goes out when the run
        # ends, after the run-time's output.
        binary = module_path("tests/stdio_at_exit")
        for kind in SameAsHost.KINDS:
            with self.subTest(through=kind):
                r = run(binary, b"", stdin_kind=kind, stdout_kind=kind)
                self.assertEqual((0, b"from console\r\nfrom stdio"), (r.rc, r.out))


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in (*MODULES, "same-as-host"):
        sys.exit(f"usage: {sys.argv[0]} {{{','.join(MODULES)},same-as-host}} [unittest options]")
    which = sys.argv.pop(1)
    if which == "same-as-host":
        unittest.main(argv=[sys.argv[0], "SameAsHost", "SignalsAtWaits", "NamedFiles", "OwnStdio"] + sys.argv[1:])
    result = unittest.TextTestRunner(verbosity=1).run(program_suite(which))
    sys.exit(0 if result.wasSuccessful() else 1)
