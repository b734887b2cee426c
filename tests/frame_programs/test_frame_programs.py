"""Small programs under the real frame: locations, the stack check and the
divide-error trap, run as real processes."""
import os
import re
import subprocess
import unittest

BIN = os.path.join(os.environ.get("CONSOLE_RT_BIN", "build/default"), "tests")
ADDR2LINE = os.environ.get("CONSOLE_RT_ADDR2LINE") or "addr2line"  # the target's, in a cross build
REPORT = re.compile(rb"Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})!\r\n$")


def run(name, stdin):
    p = subprocess.run([os.path.join(BIN, name)], input=stdin, capture_output=True, timeout=20)
    return p.returncode, p.stdout


def location(out):
    m = REPORT.search(out)
    assert m, out
    return int(m.group(2), 16), int(m.group(3), 16)


def source_line(binary, seg, off):
    linear = seg * 16 + off
    p = subprocess.run([ADDR2LINE, "-e", os.path.join(BIN, binary), hex(linear - 1)],
                       capture_output=True, text=True, timeout=20)
    path, _, line = p.stdout.strip().rpartition(":")
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()[int(line.split()[0]) - 1]


class Locations(unittest.TestCase):
    def test_each_site_has_its_own_stable_location_in_segment_0000(self):
        first = [run("two_checks", b"1\r\n") for _ in range(2)]
        second = [run("two_checks", b"2\r\n") for _ in range(2)]
        self.assertEqual(first[0], first[1])
        self.assertEqual(second[0], second[1])
        self.assertEqual((first[0][0], second[0][0]), (7, 8))
        a, b = location(first[0][1]), location(second[0][1])
        self.assertNotEqual(a, b)
        self.assertEqual((a[0], b[0]), (0, 0))
        self.assertIn("rt_run_error(7)", source_line("two_checks", *a))
        self.assertIn("rt_io_check()", source_line("two_checks", *b))

    def test_stack_check(self):
        for n, code in [(0, 0), (15000, 0), (16000, 202), (65024, 202)]:
            rc, out = run("stack_check", b"%d\r\n" % n)
            self.assertEqual(rc, code, n)
            if code:
                self.assertRegex(out, REPORT)
                self.assertIn("rt_stack_check(", source_line("stack_check", *location(out)))

    def test_divide_error_is_200_at_the_faulting_instruction(self):
        rc, out = run("divide_error", b"0\r\n")
        self.assertEqual(rc, 200)
        self.assertIn("a / b", source_line("divide_error", *location(out)))
        self.assertEqual(run("divide_error", b"7\r\n"), (0, b"14\r\n"))


class NamedFiles(unittest.TestCase):
    def test_create_append_past_ctrl_z_read_and_a_missing_file(self):
        import tempfile
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "notes.txt")
            rc, out = run("named_files", path.encode() + b"\r\n")
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"onetwo\r\n")
        self.assertEqual(rc, 2)  # the missing file's open: file not found
        self.assertTrue(out.startswith(b"onetwo\r\nRuntime error 002 at "), out)


class LongOutput(unittest.TestCase):
    """Output of many buffers to a file, a pipe and a file under a size limit:
    the same bytes, and a full file stops the run with 101 where it fills."""

    def lines(self, n):
        return b"".join(b"line %6d\r\n" % i for i in range(1, n + 1))

    def run_to_file(self, n, limit=None):
        import resource
        import tempfile

        def setup():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "out")
            with open(path, "wb") as out:
                p = subprocess.run([os.path.join(BIN, "long_output")], input=b"%d\r\n" % n, stdout=out,
                                   preexec_fn=setup, timeout=60)
            with open(path, "rb") as f:
                return p.returncode, f.read(), os.stat(path).st_blocks * 512

    def test_file_and_pipe_get_the_same_bytes(self):
        for n in (0, 1, 7, 8, 2000, 20000):
            with self.subTest(lines=n):
                rc, out, allocated = self.run_to_file(n)
                self.assertEqual((rc, out), (0, self.lines(n)))
                self.assertLess(allocated, len(out) + 65536)  # no space left reserved
                self.assertEqual(run("long_output", b"%d\r\n" % n), (0, self.lines(n)))

    def test_a_size_limit_stops_the_run_where_the_file_fills(self):
        full = self.lines(3000)
        for limit in (1, 127, 128, 129, 1000, 32768, 32769, 38000, len(full) - 1):
            with self.subTest(limit=limit):
                rc, out, _ = self.run_to_file(3000, limit)
                self.assertEqual(rc, 101)
                self.assertEqual(out, full[:limit])
        self.assertEqual(self.run_to_file(3000, len(full))[:2], (0, full))


if __name__ == "__main__":
    unittest.main()


class WriteReal(unittest.TestCase):
    """The fixed form is Python's correctly rounded %.*f of the exact value;
    the floating form is within half a unit of its last digit."""

    def test_every_exponent_byte(self):
        rc, out = run("write_real", b"1\r\n")
        self.assertEqual(rc, 0)
        lines = out.split(b"\r\n")
        self.assertEqual(lines[-1], b"")
        self.assertEqual(len(lines) - 1, 255 * 3 * 8)
        for line in lines[:-1]:
            fields = line.split()
            b = [int(f) for f in fields[:6]]
            decimals, text = int(fields[6]), fields[7].decode()
            m = b[1] | b[2] << 8 | b[3] << 16 | b[4] << 24 | (b[5] & 0x7F | 0x80) << 32
            value = (-1 if b[5] & 0x80 else 1) * m * 2.0 ** (b[0] - 168)  # exact: 40 bits
            if decimals >= 0:
                self.assertEqual(text, "%.*f" % (decimals, value), line)
            else:
                digits = text.split("E")[0].replace("-", "").replace(".", "")
                self.assertLessEqual(len(digits), 13, line)
                self.assertLessEqual(abs(float(text) - value), abs(value) * 10.0 ** (1 - len(digits)), line)
