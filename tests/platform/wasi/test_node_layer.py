"""The WASI layer under Node (tools/wasm-run.mjs), given the script of layer
calls (tests/layer/layer_script.cpp) on pipes and named files: every result
line is the expected one (tests/layer/layer_expected.py) but where WASI or
Node answers otherwise, as listed there, and the bytes that reach standard
output, a pipe or a file, are the same."""

import os
import unittest

from layer_expected import STDOUT, check, run  # tests/layer, on PYTHONPATH

BIN = os.path.join(os.environ.get("CONSOLE_RT_BIN", ""), "tests")


class WasiLayer(unittest.TestCase):
    def test_every_result_as_expected(self):
        # Standard input a pipe only: the runner (tools/wasm-run.mjs) cannot
        # seek a standard handle, a file too (Node has no lseek).
        for stdout_file in (False, True):
            with self.subTest(stdout_file=stdout_file):
                rc, out, lines = run(os.path.join(BIN, "layer_script_wasi.wasm"), stdout_file)
                self.assertEqual((rc, out), (0, STDOUT))  # a long write, whole
                check(self, "wasi", lines)


if __name__ == "__main__":
    unittest.main()
