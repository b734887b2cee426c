"""The Win32 layer under Wine and the test double, given the same scripted
calls as the POSIX layer (tests/layer/layer_script.cpp) on pipes and named
files: every result is the POSIX layer's except where Windows itself answers
otherwise (each such line listed below, with its reason), and the bytes that
reach standard output, a pipe or a file, are the same."""

import os
import unittest

import test_layer_differential as script  # tests/layer, on PYTHONPATH

script.BIN = os.path.join(os.environ.get("CONSOLE_RT_BIN", ""), "tests", "platform", "win32")

# Every line where the Win32 layer answers otherwise than the POSIX layer
# (whose answers the double gives: tests/layer/test_layer_differential.py
# holds the two to the same lines), each with its reason. Nothing else differs.
WINDOWS = {
    # A pipe has no position: Windows refuses to move one as an invalid
    # function (ERROR_INVALID_FUNCTION, 1); POSIX's ESPIPE has no DOS number
    # and is a general failure (31).
    "seek 0 (a pipe)": "1 pos=-1",
    # A handle used against its access mode: Windows checks the access of
    # every request and says access denied (5), as DOS does; POSIX's EBADF
    # is an invalid handle (6).
    "write a read-only": "5 written=0",
    "read a write-only": "5 bytes=0 hash=811c9dc5",
    # A read of nothing is asked of the file (a read of no bytes), so it too
    # is access denied.
    "read a write-only, nothing": "5 bytes=0 hash=811c9dc5",
    # A write of nothing cuts the file at its position; Wine refuses to cut
    # through a handle opened for reading as an invalid function (1).
    # Windows says access denied (5) there; Wine's answer is what can be
    # shown here.
    "write a read-only, nothing": "1 written=0",
}


class Win32AndDouble(unittest.TestCase):
    def test_every_result_agrees_but_where_windows_answers_otherwise(self):
        real, fake = script.run("layer_script_win32.exe"), script.run("layer_script_fake.exe")
        self.assertEqual(real[:2], (0, script.STDOUT))
        self.assertEqual(fake[:2], real[:2])
        self.assertEqual(len(real[2]), len(fake[2]))
        self.assertLessEqual(set(WINDOWS), {line.split(" -> ")[0] for line in fake[2]}, "a listed call is gone")
        for r, f in zip(real[2], fake[2]):
            what, answer = f.split(" -> ")
            if what in WINDOWS:
                self.assertNotEqual(answer, WINDOWS[what], f"{what}: listed, but no longer differs")
            self.assertEqual(r, f"{what} -> {WINDOWS.get(what, answer)}")

    def test_a_long_write_to_a_file_is_whole(self):
        self.assertEqual(script.run("layer_script_win32.exe", stdout_file=True)[:2], (0, script.STDOUT))


if __name__ == "__main__":
    unittest.main()
