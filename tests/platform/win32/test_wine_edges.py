"""The Win32 layer off the plain redirections, under Wine: a Ctrl-C while a
read waits on a pipe, while a write waits on a full one, before a write that
fails, and in a run of files alone (which never waits, so it has no effect);
pipes in message mode and pipes that do not wait (PIPE_NOWAIT); file names
in code page 866 on a system whose own code page is 1251.

The Ctrl-C comes as the system hands one over, in a thread of its own at
kernel32's CtrlRoutine; break_waits.cpp starts that thread itself, since
Wine has no console here to type one on."""

import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from cases.elapsed import dialogue
from harness.env import EXE_SUFFIX, TIMEOUT
from harness.texts import CRLF, cp866

BIN = os.environ.get("CONSOLE_RT_BIN", "")
WINDOWS = os.path.join(BIN, "tests", "platform", "win32")
LINE = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789." + CRLF


def binary(name, where=WINDOWS):
    path = os.path.join(where, name + EXE_SUFFIX)
    if not os.path.exists(path):
        raise unittest.SkipTest(f"{path} is not built")
    return path


def wine(name):
    """The Windows name of a binary of the build, for a program that starts it."""
    return "Z:" + name


class Breaks(unittest.TestCase):
    def start(self, mode, **kw):
        return subprocess.Popen([binary("break_waits"), mode], stderr=subprocess.PIPE, **kw)

    def test_a_ctrl_c_while_a_read_waits_on_a_pipe(self):
        # The pipe stays open and empty: only the break can end the read.
        # read: the prompt that waited in the buffer is written at the end.
        # direct: a program calling the layer's services itself, without
        # rt_start or dos_init (dos_set_vectors starts the layer), whose own
        # vector takes the break and ends with 9.
        for mode, code, out, err in (("read", 255, b"prompt>", None), ("direct", 9, b"", b"break\r\n")):
            with self.subTest(mode=mode):
                p = self.start(mode, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
                try:
                    self.assertEqual(code, p.wait(timeout=TIMEOUT))
                    self.assertEqual(out, p.stdout.read())
                    if err is not None:
                        self.assertEqual(err, p.stderr.read())
                finally:
                    p.kill()
                    p.stdin.close()
                    p.stdout.close()
                    p.stderr.close()

    def test_a_ctrl_c_while_a_write_waits_on_a_full_pipe(self):
        # Nobody reads the 2 MiB: only the break can end the write.
        p = self.start("write", stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        try:
            self.assertEqual(255, p.wait(timeout=TIMEOUT))
            out = p.stdout.read()
            self.assertLess(len(out), 2 << 20)
            self.assertEqual(LINE * (len(out) // len(LINE)), out[: len(out) - len(out) % len(LINE)])
        finally:
            p.kill()
            p.stdout.close()
            p.stderr.close()

    def test_a_break_vector_that_returns(self):
        # mode, what is written to its input (each with what standard error
        # shows when it is read), what standard output holds at the end.
        # returns: the vector writes to another pipe while the read waits,
        # and the read goes on with the number sent after the break. asks:
        # the vector reads the same pipe; the interrupted read's bytes go to
        # it, and the main read gets what comes after. nibbles: the vector
        # reads one byte of them, and the main read gets the rest.
        cases = [
            ("returns", [(b"42\r\n", b"")], b"42\r\n"),
            ("asks", [(b"11\r\n", b"read\r\n"), (b"22\r\n", b"")], b"vector 11\r\nmain 22\r\n"),
            ("nibbles", [(b"12\r\n", b"read\r\n"), (b"34\r\n", b"")], b"vector 1\r\nmain 2\r\n"),
        ]
        for mode, sent, out in cases:
            with self.subTest(mode=mode):
                p = self.start(mode, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
                timer = threading.Timer(TIMEOUT, p.kill)  # a read that never ends fails the test
                timer.start()
                try:
                    self.assertEqual(b"break\r\n", p.stderr.read(7))
                    for data, said in sent:
                        # A program that has its number may end before the
                        # last bytes reach it; its output and exit code say
                        # whether it read what it should.
                        try:
                            p.stdin.write(data)
                            p.stdin.flush()
                        except BrokenPipeError:
                            break
                        self.assertEqual(said, p.stderr.read(len(said)))
                    try:
                        p.stdin.close()
                    except BrokenPipeError:
                        pass
                    self.assertEqual(out, p.stdout.read())
                    self.assertEqual(0, p.wait(timeout=TIMEOUT))
                finally:
                    timer.cancel()
                    p.kill()
                    p.stdout.close()
                    p.stderr.close()

    def test_a_write_that_waits_while_a_read_waits(self):
        # The vector writes more than the pipe of standard output holds
        # while the read of standard input (a Windows pipe, whose read can
        # be cancelled) waits: the write cancels the read, as Windows needs
        # when both are one pipe end, and the read is made again and gets
        # the number that comes after.
        p = subprocess.Popen([binary("pipe_modes"), "late-in", wine(binary("break_waits")), "floods"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            p.stdin.write(b"42\r\n")
            p.stdin.close()
            time.sleep(1)  # the pipe of standard output fills, and the write waits
            self.assertEqual(LINE * 32768 + b"42\r\n", p.stdout.read())
            self.assertEqual(0, p.wait(timeout=TIMEOUT))
        finally:
            p.kill()
            p.stdout.close()

    def test_a_ctrl_c_while_a_read_waits_on_the_pipe_of_standard_output(self):
        # One duplex pipe handle for standard input and output, as a server
        # passes a socket: the final write of the prompt does not wait for
        # the read that the break interrupted.
        p = subprocess.run([binary("pipe_modes"), "duplex", wine(binary("break_waits")), "read"],
                           capture_output=True, timeout=TIMEOUT)
        self.assertEqual((255, b"prompt>"), (p.returncode, p.stdout))

    def test_a_ctrl_c_before_a_write_that_fails(self):
        # The reader has gone: the break typed first ends the run, not the
        # failed write's 160.
        r = run_with_argument("before", b"", stdout_kind="broken-pipe")
        self.assertEqual((255, b""), (r.rc, r.err))

    def test_a_run_of_files_alone_never_takes_a_break(self):
        # As on Linux: such a run never waits, and the break has no effect;
        # with a pipe for its output the same run takes it.
        lines = 20000
        r = run_with_argument("lines", b"%d\r\n" % lines)
        self.assertEqual((0, LINE * lines), (r.rc, r.out))
        r = run_with_argument("lines", b"%d\r\n" % lines, stdout_kind="pipe")
        self.assertEqual((255, b""), (r.rc, r.out))


def run_with_argument(mode, stdin, stdout_kind="file"):
    """break_waits MODE with its input from a file and its output to a file
    (read back), a pipe or a pipe whose reader has gone."""
    program = binary("break_waits")
    with tempfile.TemporaryDirectory() as tmp:
        in_path, out_path = os.path.join(tmp, "stdin"), os.path.join(tmp, "stdout")
        with open(in_path, "wb") as f:
            f.write(stdin)
        with open(in_path, "rb") as fin, open(out_path, "wb") as fout:
            out = {"file": fout, "pipe": subprocess.PIPE}.get(stdout_kind)
            if stdout_kind == "broken-pipe":
                reader, out = os.pipe()
                os.close(reader)
            try:
                p = subprocess.run([program, mode], stdin=fin, stdout=out, stderr=subprocess.PIPE,
                                   timeout=TIMEOUT)
            finally:
                if stdout_kind == "broken-pipe":
                    os.close(out)
        if stdout_kind == "file":
            with open(out_path, "rb") as f:
                p.stdout = f.read()
    p.rc, p.out, p.err = p.returncode, p.stdout or b"", p.stderr
    return p


class PipeModes(unittest.TestCase):
    """pipe_modes.cpp gives the program the pipe; the same run with files
    is what it must give."""

    def through(self, mode, program, stdin):
        p = subprocess.run([binary("pipe_modes"), mode, wine(program)], input=stdin,
                           capture_output=True, timeout=TIMEOUT)
        return p.returncode, p.stdout

    def test_a_message_longer_than_a_read_is_data(self):
        # 200 blanks before the number: the first read gets 128 bytes of the
        # message (ERROR_MORE_DATA), the next the rest.
        elapsed = binary("elapsed", os.path.join(BIN, "programs"))
        stdin = b" " * 200 + b"3700\r\n\r\n"
        self.assertEqual((0, dialogue(1, 61)), self.through("message", elapsed, stdin))

    def test_a_pipe_that_does_not_wait_is_waited_for(self):
        # Reading: no data yet is not the end (the input comes after half a
        # second, in two parts); writing: a full pipe takes nothing for a
        # while, which is no short write.
        elapsed = binary("elapsed", os.path.join(BIN, "programs"))
        self.assertEqual((0, dialogue(1, 61)), self.through("nowait-in", elapsed, b"3700\r\n\r\n"))
        lines = 2000
        expected = b"".join(b"line %6d\r\n" % i for i in range(1, lines + 1))
        self.assertEqual((0, expected), self.through("nowait-out", binary("long_output"), b"%d\r\n" % lines))


def russian_locale(tmp):
    """The environment of a Wine whose code pages are Russian Windows' (ANSI
    1251, OEM 866): Wine takes them from the locale, made here from glibc's
    sources (the locales package) if the system has none."""
    env = dict(os.environ, LC_ALL="ru_RU.UTF-8")
    if subprocess.run(["locale", "charmap"], env=env, capture_output=True, text=True).stdout.strip() != "UTF-8":
        subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", os.path.join(tmp, "ru_RU.UTF-8")],
                       check=True, capture_output=True)
        env["LOCPATH"] = tmp
    return env


class Names(unittest.TestCase):
    def test_a_name_in_code_page_866(self):
        # named_files creates the file, opens it again to append and to read:
        # the name on disk is the Russian one, whatever the ANSI code page.
        name = "отчёт.txt"
        with tempfile.TemporaryDirectory() as tmp, tempfile.TemporaryDirectory() as loc:
            path = os.path.join(tmp, name)
            p = subprocess.run([binary("named_files")], input=b"Z:" + os.fsencode(tmp) + b"/" + cp866(name) + CRLF,
                               capture_output=True, env=russian_locale(loc), timeout=TIMEOUT)
            self.assertEqual([name], os.listdir(tmp))
            with open(path, "rb") as f:
                self.assertEqual(b"onetwo" + CRLF, f.read())
            self.assertTrue(p.stdout.startswith(b"onetwo" + CRLF + b"Runtime error 003 at "), p.stdout)


if __name__ == "__main__":
    if not BIN:
        sys.exit("CONSOLE_RT_BIN is not set")
    unittest.main()
