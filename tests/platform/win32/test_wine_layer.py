"""The Win32 layer under Wine and the test double, given the script of layer
calls (tests/layer/layer_script.cpp) on pipes, files and named files: every result
line is the expected one (tests/layer/layer_expected.py) but where Windows
itself answers otherwise, as listed there, and the bytes that reach standard
output, a pipe or a file, are the same."""

import os
import unittest

from layer_expected import STDOUT, check, run  # tests/layer, on PYTHONPATH

BIN = os.path.join(os.environ.get("CONSOLE_RT_BIN", ""), "tests", "platform", "win32")


class Win32AndDouble(unittest.TestCase):
    def test_every_result_as_expected(self):
        # The double's standard handles are pipes.
        for layer, stdin_file in (("win32", False), ("win32", True), ("fake", False)):
            for stdout_file in (False, True):
                with self.subTest(layer=layer, stdout_file=stdout_file, stdin_file=stdin_file):
                    rc, out, lines = run(os.path.join(BIN, f"layer_script_{layer}.exe"), stdout_file, stdin_file)
                    self.assertEqual((rc, out), (0, STDOUT))  # a long write, whole
                    check(self, layer, lines, stdin_file)


if __name__ == "__main__":
    unittest.main()
