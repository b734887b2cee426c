"""The Win32 layer and the test double, given the same scripted calls
(tests/layer/layer_script.cpp) on pipes and named files under Wine: every
result agrees except where Windows itself answers otherwise, and the bytes
that reach standard output, a pipe or a file, are the same."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "layer"))
import test_layer_differential as script  # noqa: E402

script.BIN = os.path.join(os.environ.get("CONSOLE_RT_BIN", ""), "tests", "windows")

# Where Windows answers otherwise than the double (and the POSIX layer):
# a handle used against its access mode is access denied, as in DOS, even
# when nothing is read; a pipe has no position to seek (invalid function);
# and Wine refuses to cut a file through a read-only handle as invalid
# function too.
WINDOWS = {
    "seek 0 (a pipe)": "1 pos=-1",
    "write a read-only": "5 written=0",
    "write a read-only, nothing": "1 written=0",
    "read a write-only": "5 bytes=0 hash=811c9dc5",
    "read a write-only, nothing": "5 bytes=0 hash=811c9dc5",
}


class Win32AndDouble(unittest.TestCase):
    def test_every_result_agrees_but_where_windows_answers_otherwise(self):
        real, fake = script.run("layer_script_win32.exe"), script.run("layer_script_fake.exe")
        self.assertEqual(real[:2], (0, script.STDOUT))
        self.assertEqual(fake[:2], real[:2])
        self.assertEqual(len(real[2]), len(fake[2]))
        for r, f in zip(real[2], fake[2]):
            what, answer = f.split(" -> ")
            self.assertEqual(r, f"{what} -> {WINDOWS.get(what, answer)}")

    def test_a_long_write_to_a_file_is_whole(self):
        self.assertEqual(script.run("layer_script_win32.exe", stdout_file=True)[:2], (0, script.STDOUT))


if __name__ == "__main__":
    unittest.main()
