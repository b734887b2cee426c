"""How tools/wine-run.sh starts a program under Wine: without address
randomisation, so that the kernel's heap of Wine's loader (at a fixed
address, no preloader) never lands on the page that Wine maps for every
process at 0x7ffe0000, which now and then failed a start with exit code 1
and nothing written."""

import os
import subprocess
import time
import unittest

from harness.env import EXE_SUFFIX, TIMEOUT
from harness.texts import CRLF

BIN = os.environ.get("CONSOLE_RT_BIN", "")
ADDR_NO_RANDOMIZE = 0x0040000


def refuses_fixed_layout():
    try:
        return subprocess.run(["setarch", os.uname().machine, "-R", "true"]).returncode != 0
    except OSError:
        return True


class WineStart(unittest.TestCase):
    def test_program_runs_without_address_randomisation(self):
        if refuses_fixed_layout():
            self.skipTest("this system refuses a fixed address layout")
        path = os.path.join(BIN, "tests", "platform", "win32", "divide_after_output" + EXE_SUFFIX)
        if not os.path.exists(path):
            self.skipTest(f"{path} is not built")
        # The program waits for its line; by then wine-run.sh has become Wine
        # (the same process, through exec).
        with subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE) as proc:
            try:
                deadline = time.monotonic() + TIMEOUT
                while "wine" not in os.path.basename(os.readlink(f"/proc/{proc.pid}/exe")):
                    self.assertLess(time.monotonic(), deadline, "wine-run.sh never became Wine")
                    time.sleep(0.05)
                with open(f"/proc/{proc.pid}/personality") as f:
                    personality = int(f.read(), 16)
                out, _ = proc.communicate(b"-100 7" + CRLF, timeout=TIMEOUT)
            finally:
                proc.kill()
        self.assertTrue(personality & ADDR_NO_RANDOMIZE, f"personality {personality:#x}")
        self.assertEqual(b"held -14" + CRLF, out)


if __name__ == "__main__":
    unittest.main()
