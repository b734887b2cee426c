"""The POSIX layer and the test double, given the script of layer calls on
pipes and named files: every result line is the expected one
(layer_expected.py), standard output a pipe or a regular file and standard
input a pipe or (the real layer) a file, and so are the bytes that reach
standard output."""

import os
import unittest

from layer_expected import STDOUT, check, run

BIN = os.path.join(os.environ.get("CONSOLE_RT_BIN", "build/default"), "tests", "layer")


class RealAndDouble(unittest.TestCase):
    def test_every_result_as_expected(self):
        # The double's standard handles are pipes.
        for layer, stdin_file in (("posix", False), ("posix", True), ("fake", False)):
            for stdout_file in (False, True):
                with self.subTest(layer=layer, stdout_file=stdout_file, stdin_file=stdin_file):
                    rc, out, lines = run(os.path.join(BIN, "layer_script_" + layer), stdout_file, stdin_file)
                    self.assertEqual((rc, out), (0, STDOUT))  # a long write, whole
                    check(self, layer, lines, stdin_file)


if __name__ == "__main__":
    unittest.main()
