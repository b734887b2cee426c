"""The checked Real6 operations and the square root under the real frame: each
failure is its run-time error, reported at the program's own call, also where
that call ends a function of the program."""
import unittest

from test_frame_programs import REPORT, location, run, source_line

CASES = [  # input, exit code, the call that must be on the reported line
    (b"1", 205, "real6_add_checked("),
    (b"2", 205, "real6_sub_checked("),
    (b"3", 205, "real6_mul_checked("),
    (b"4", 205, "real6_div_checked(largest()"),
    (b"5", 200, "real6_div_checked(two, zero)"),
    (b"6", 200, "real6_div_checked(zero, zero)"),
    (b"7", 207, "real6_sqrt(minus_one)"),
    (b"8", 207, "(real6_sqrt)(minus_one)"),
    (b"9", 205, "(real6_add_checked)(largest()"),
    (b"10", 200, "(real6_div_checked)(two, zero)"),
    (b"x", 106, "rt_io_check()"),  # in tail position, as the next four
    (b"11", 205, "return real6_add_checked(a, b)"),
    (b"12", 205, "return (real6_add_checked)(a, b)"),
    (b"13", 207, "return real6_sqrt(x)"),
    (b"14", 207, "return (real6_sqrt)(x)"),
]


class Real6Checked(unittest.TestCase):
    def test_each_failure_at_its_call(self):
        for line, code, call in CASES:
            with self.subTest(line=line):
                rc, out = run("real6_checked", line + b"\r\n")
                self.assertEqual(rc, code)
                self.assertRegex(out, REPORT)
                self.assertIn(call, source_line("real6_checked", *location(out)))

    def test_no_failure_no_report(self):
        self.assertEqual(run("real6_checked", b"0\r\n"), (0, b"131\r\n"))  # 2 * 2 = 4


if __name__ == "__main__":
    unittest.main()
