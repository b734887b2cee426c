"""tests/support/emulated/sitecustomize.py: a binary of the build that a test
starts runs under the emulator, and nothing else does, whatever the test's
working directory (a cross build's tests run inside the build)."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
EMULATED = os.path.join(os.path.dirname(HERE), "support", "emulated")

PROBE = """
import subprocess, sys
print(subprocess.run(sys.argv[1:], capture_output=True, text=True).stdout.strip())
"""


class Emulated(unittest.TestCase):
    def test_only_the_builds_binaries_run_under_the_emulator(self):
        with tempfile.TemporaryDirectory() as build:
            tests = os.path.join(build, "tests")
            os.mkdir(tests)
            program = os.path.join(build, "prog")
            with open(program, "w") as f:
                f.write("#!/bin/sh\necho native\n")
            os.chmod(program, 0o755)
            env = dict(os.environ, PYTHONPATH=EMULATED, CONSOLE_RT_BIN=build,
                       CONSOLE_RT_EMULATOR="echo emulated")
            for argv, want in [([program], f"emulated {program}"),
                               (["echo", "host"], "host"),
                               (["/bin/echo", "host"], "host")]:
                with self.subTest(argv=argv):
                    p = subprocess.run([sys.executable, "-c", PROBE] + argv, cwd=tests, env=env,
                                       capture_output=True, text=True, timeout=20)
                    self.assertEqual(p.stdout.strip(), want, p.stderr)


if __name__ == "__main__":
    unittest.main()
