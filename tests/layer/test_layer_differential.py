"""The real platform layer and its test double, given the same calls on pipes
and named files: every result must be the same, and so must the bytes that
reach standard output."""

import os
import subprocess
import tempfile
import unittest

BIN = os.path.join(os.environ.get("CONSOLE_RT_BIN", "build/default"), "tests", "layer")
STDIN = b"abcd" + bytes(range(200))  # two reads, then its end


PATTERN = b"pattern" * (60007 // 7 + 1)
STDOUT = b"pattern" + PATTERN[:60000]  # what the calls write to handle 1


def run(name, stdout_file=False):
    """(exit code, standard output, result lines); standard output a pipe or
    a regular file."""
    with tempfile.TemporaryDirectory(prefix="layer-") as cwd:
        out_path = os.path.join(cwd, "stdout")
        with open(out_path, "w+b") as f:
            p = subprocess.run([os.path.join(BIN, name)], input=STDIN, cwd=cwd, timeout=60,
                               stdout=f if stdout_file else subprocess.PIPE, stderr=subprocess.PIPE)
            f.seek(0)
            out = f.read() if stdout_file else p.stdout
    return p.returncode, out, p.stderr.decode().splitlines()


class RealAndDouble(unittest.TestCase):
    def test_every_result_agrees(self):
        real, fake = run("layer_script_posix"), run("layer_script_fake")
        self.assertEqual(real[:2], (0, STDOUT))
        self.assertEqual(fake[:2], real[:2])
        self.assertEqual(len(real[2]), len(fake[2]))
        for r, f in zip(real[2], fake[2]):
            self.assertEqual(r, f)

    def test_what_the_real_layer_answers(self):
        # Lines whose exact value matters to a program, not just agreement.
        rc, out, results = run("layer_script_posix", stdout_file=True)
        self.assertEqual((rc, out), (0, STDOUT))  # a long write to a file, whole
        lines = dict(line.split(" -> ") for line in results)
        expected = {
            "write 1, 60000": "0 written=60000",
            "create a": "0 handle=5",  # never a standard handle
            "create b": "0 handle=6",
            "write a, 60000": "0 written=60000",
            "where in a": "0 pos=60000",
            "seek a before its start": "1 pos=-1",
            "where in a now": "0 pos=60000",
            "end of a": "0 pos=101",
            "seek a to 5 GiB": "0 pos=5368709120",
            "on 2 GiB from there": "0 pos=7516192768",
            "back 7 GiB": "0 pos=0",
            "from the end to before its start": "1 pos=-1",
            "where in a after that": "0 pos=7",
            "write a read-only": "6 written=0",
            "read a write-only": "6 bytes=0 hash=811c9dc5",
            "read a closed, nothing": "6 bytes=0 hash=811c9dc5",  # nothing, still checked
            "read a write-only, nothing": "6 bytes=0 hash=811c9dc5",
            "open a missing file": "2 handle=0",
            "open a again: the lowest free handle": "0 handle=5",
        }
        for what, result in expected.items():
            self.assertEqual(lines[what], result, what)


if __name__ == "__main__":
    unittest.main()
