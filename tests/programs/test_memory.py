"""circle and scholarship under valgrind (no heap use, no memory errors);
elapsed has that check of its own. The shared libraries that each program
names (libc alone), on every target: the compiler's own run-time library
(libgcc_s, for divisions on 32-bit targets) must not be among them."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from cases import dialogue
from harness.env import BIN_DIR as BIN, SANITIZE, TIMEOUT, require_native

CASES = {
    "circle": [(b"3\r\n4\r\n5\r\n0\r\n\r\n", 0), (b"0\r\n0\r\n181\r\n3\r\n", 207), (b"x\r\n", 106)],
    "scholarship": [(b"4.5\r\n\r\n", 0), (b"1.7014118346E38\r\n", 0), (b"4,5\r\n", 106)],
}


@unittest.skipIf(SANITIZE, "the sanitizer build has run-time libraries and its own heap checks")
class Memory(unittest.TestCase):
    def test_no_heap_and_no_errors(self):
        require_native("valgrind")
        if shutil.which("valgrind") is None:
            self.skipTest("valgrind is not installed")
        for program, cases in CASES.items():
            binary = os.path.join(BIN, "programs", program)
            for data, code in cases:
                with self.subTest(program=program, data=data), tempfile.TemporaryFile() as out:
                    r = subprocess.run(["valgrind", "--error-exitcode=1", binary], input=data, stdout=out,
                                       stderr=subprocess.PIPE, timeout=120)
                    log = r.stderr.decode(errors="replace")
                    self.assertIn("total heap usage: 0 allocs", log, log)
                    self.assertIn("ERROR SUMMARY: 0 errors", log, log)
                    self.assertEqual(code, r.returncode, log)

    def test_libc_alone(self):
        for program, _ in dialogue.programs():
            r = subprocess.run(["readelf", "-d", os.path.join(BIN, "programs", program)], capture_output=True,
                               text=True, timeout=TIMEOUT, check=True)
            needed = re.findall(r"\(NEEDED\).*\[(.*)\]", r.stdout)
            self.assertEqual(["libc.so.6"], needed, f"{program}:\n{r.stdout}")


if __name__ == "__main__":
    unittest.main()
