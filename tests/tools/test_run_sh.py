"""tools/run.sh and tools/ensure-deps.sh on a machine that lacks build tools:
a copy of the source tree, a PATH without cmake, and a stub package manager
whose installing of cmake puts the real one on that PATH."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

from cases import dialogue
from harness.env import SANITIZE

BUILD = ["cmake", "ninja-build", "g++", "python3"]
# Every program that programs/programs.cmake lists, and no other.
USAGE = b"usage: tools/run.sh [%s]\n" % "|".join(name for name, _ in dialogue.programs()).encode()

# dpkg-query -W -f=... PACKAGE: installed when the package is listed in $STATE/installed.
DPKG_QUERY = """#!/bin/sh
for last; do :; done
grep -qx "$last" "$STATE/installed" && printf 'install ok installed' || exit 1
"""
# apt-get [options] update|install PACKAGE...: logs its words; installing cmake
# links the real cmake into the stub's bin.
APT_GET = """#!/bin/sh
echo "$*" >>"$STATE/apt.log"
[ "$1" = update ] && exit 0
for p; do
    case $p in
    -*|install) ;;
    *) echo "$p" >>"$STATE/installed"
       if [ "$p" = cmake ]; then ln -sf "$REAL_CMAKE" "$STATE/bin/cmake"; fi ;;
    esac
done
"""


class FreshMachine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.real_cmake = shutil.which("cmake")
        if cls.real_cmake is None:
            raise unittest.SkipTest("no cmake here to install")
        cls.tmp = tempfile.mkdtemp(prefix="run_sh_")
        cls.tree = os.path.join(cls.tmp, "src")
        shutil.copytree(SOURCE, cls.tree, ignore=lambda d, names: [
            n for n in names if d == SOURCE and n in (".git", "build", "out")])
        cls.state = os.path.join(cls.tmp, "state")
        cls.bin = os.path.join(cls.state, "bin")
        os.makedirs(cls.bin)
        # Everything on our PATH but cmake, with the stubs in front.
        for directory in os.environ["PATH"].split(os.pathsep) + [os.path.dirname(sys.executable)]:
            if not os.path.isdir(directory):
                continue
            for name in os.listdir(directory):
                target = os.path.join(cls.bin, name)
                if name not in ("cmake", "sudo") and not os.path.lexists(target):
                    os.symlink(os.path.join(directory, name), target)
        for name, text in (("dpkg-query", DPKG_QUERY), ("apt-get", APT_GET), ("sudo", '#!/bin/sh\nexec "$@"\n')):
            path = os.path.join(cls.bin, name)
            if os.path.lexists(path):
                os.remove(path)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def machine(self, installed):
        """Resets the stub's record to the given installed packages."""
        with open(os.path.join(self.state, "installed"), "w") as f:
            f.write("".join(p + "\n" for p in installed))
        for stale in ("apt.log", "bin/cmake"):
            if os.path.lexists(os.path.join(self.state, stale)):
                os.remove(os.path.join(self.state, stale))

    def apt_log(self):
        try:
            with open(os.path.join(self.state, "apt.log")) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def run_tool(self, argv, stdin=b""):
        env = dict(os.environ, PATH=self.bin, STATE=self.state, REAL_CMAKE=self.real_cmake)
        env.pop("CP866_RAW", None)
        return subprocess.run(argv, cwd=self.tree, input=stdin, env=env, capture_output=True, timeout=600)

    def test_usage(self):
        self.machine([])
        for args in (["--help"], ["-h"], ["nosuch"], ["elapsed", "circle"]):
            with self.subTest(args):
                r = self.run_tool(["bash", "tools/run.sh"] + args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (2, b"", USAGE))
        self.assertEqual(self.apt_log(), [], "usage installs nothing")

    def installs(self, *groups):
        """The packages that tools/ensure-deps.sh GROUP... installs on a bare machine."""
        self.machine([])
        r = self.run_tool(["bash", "tools/ensure-deps.sh", *groups])
        self.assertEqual(r.returncode, 0, r.stderr)
        return [w for w in self.apt_log()[-1].split() if not w.startswith("-") and w != "install"]

    def test_ensure_deps_groups(self):
        # With no group, and with the build group, the build's packages alone.
        self.assertEqual(self.installs(), BUILD)
        self.assertEqual(self.installs("build"), BUILD)
        # Each group its own use, with the build's packages; several at once.
        for group, has, lacks in (("tests", ["libgtest-dev", "strace", "clang-format"], ["dosbox", "wine64"]),
                                  ("int21", ["dosbox", "lld"], ["libgtest-dev", "wine64"]),
                                  ("windows", ["wine64", "g++-mingw-w64-x86-64-posix"], ["dosbox"]),
                                  ("cross", ["qemu-user", "g++-s390x-linux-gnu"], ["wine64"]),
                                  ("bench", ["libbenchmark-dev"], ["dosbox"]),
                                  ("deb", ["lintian", "dpkg-dev", "man-db"], ["dosbox", "libgtest-dev"])):
            with self.subTest(group):
                got = self.installs(group)
                self.assertTrue(set(BUILD + has) <= set(got), got)
                self.assertFalse(set(lacks) & set(got), got)
                self.assertEqual(len(got), len(set(got)), "each package once")
        got = self.installs("int21", "windows")
        self.assertTrue({"dosbox", "wine64"} <= set(got), got)

        r = self.run_tool(["bash", "tools/ensure-deps.sh", "nosuch"])
        self.assertEqual(r.returncode, 2)

    def test_test_scripts_install_every_group_they_use(self):
        # CI runs tools/test.sh on a fresh machine: it installs the groups of
        # every preset it runs.
        with open(os.path.join(SOURCE, "tools", "test.sh")) as f:
            script = f.read()
        named = set(re.search(r"^bash tools/ensure-deps\.sh (.*)$", script, re.M).group(1).split())
        needs = {"tests"} | {p for p in ("int21", "windows", "web", "deb") if f"--preset {p}" in script}
        if "cross-test.sh" in script:
            needs.add("cross")
        self.assertTrue(needs <= named, f"tools/test.sh installs {named}, runs presets of {needs}")
        with open(os.path.join(SOURCE, ".ci", "run")) as f:
            self.assertIn("bash tools/test.sh", f.read())

    @unittest.skipIf(SANITIZE, "the build that run.sh makes has nothing to do with the sanitizers")
    def test_installs_the_build_tools_and_runs(self):
        self.machine(["g++", "python3"])
        r = self.run_tool(["bash", "tools/run.sh", "elapsed"], b"3700\r\n\r\n")
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        self.assertEqual(r.stdout, "Введите число секунд k=\r\nПрошло 1 часов и 61 минут\r\n".encode("cp866"))
        self.assertEqual(len(self.apt_log()), 2, self.apt_log())
        self.assertEqual(self.apt_log()[1].split()[-2:], ["cmake", "ninja-build"])
        # Everything is there now: the next run installs nothing.
        os.remove(os.path.join(self.state, "apt.log"))
        r = self.run_tool(["bash", "tools/run.sh", "elapsed"], b"abc\r\n")
        self.assertEqual(r.returncode, 106)
        self.assertEqual(self.apt_log(), [])

    @unittest.skipIf(SANITIZE, "the build that run.sh makes has nothing to do with the sanitizers")
    def test_a_failing_build_says_why(self):
        self.machine(["g++", "python3"])
        source = os.path.join(self.tree, "programs", "circle", "main.cpp")
        with open(source, "rb") as f:
            kept = f.read()
        try:
            with open(source, "ab") as f:
                f.write(b"\nnot_a_declaration_here\n")
            r = self.run_tool(["bash", "tools/run.sh", "circle"])
        finally:
            with open(source, "wb") as f:
                f.write(kept)
        self.assertEqual((r.returncode, r.stdout), (1, b""))
        self.assertIn(b"not_a_declaration_here", r.stderr)


if __name__ == "__main__":
    unittest.main()
