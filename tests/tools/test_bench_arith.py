"""tools/bench-arith.sh without a bench build: a copy of the script in a
source tree of its own, whose builds hold stand-in benchmarks and whose PATH
holds a stand-in cmake. Its refusals of bad arguments, its test of what a
build holds, the environment's SoftFloat folder it hands to cmake, a filter
that matches nothing, and the benchmark it started in the background when it
stops early."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "bench-arith.sh")
PRESETS = ("bench", "bench-portable")

# A stand-in benchmark: says it ran, writes an empty result file (as the real
# one does for a filter that matches nothing), then does what FAKE_MODE says:
# "fail", the portable build once the fast one runs (which then runs on);
# "sleep", both run on; each that runs on writes its pid to FAKE_PID.<preset>.
FAKE_BENCH = """#!/bin/bash
echo "$PRESET ran" >>"$FAKE_LOG"
for a; do case $a in --benchmark_out=*) : >"${a#*=}" ;; esac; done
echo "Failed to match any benchmarks against regex: stand-in" >&2
case ${FAKE_MODE:-}:$PRESET in
fail:bench-portable) while ! [ -s "$FAKE_PID.bench" ]; do sleep 0.05; done; exit 1 ;;
fail:* | sleep:*) echo $$ >"$FAKE_PID.$PRESET.tmp"; mv "$FAKE_PID.$PRESET.tmp" "$FAKE_PID.$PRESET"; exec sleep 60 ;;
esac
"""


class BenchArith(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.root = os.path.join(self.dir, "src")
        os.makedirs(os.path.join(self.root, "tools"))
        shutil.copy(SCRIPT, os.path.join(self.root, "tools"))
        for preset in PRESETS:
            build = os.path.join(self.root, "build", preset)
            os.makedirs(os.path.join(build, "bench", "softfloat", "build", "Linux-x86_64-GCC"))
            with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
                f.write("CONSOLE_RT_SOFTFLOAT_DIR:PATH=/work/softfloat-3\n"
                        "CMAKE_CXX_COMPILER:FILEPATH=/bin/true\n")
            bench = os.path.join(build, "bench", "real6_arith_bench")
            with open(bench, "w") as f:
                f.write(FAKE_BENCH.replace("$PRESET", preset))
            os.chmod(bench, 0o755)
        self.softfloat(True)
        bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "cmake"), "w") as f:
            f.write('#!/bin/sh\necho "cmake $* ${CONSOLE_RT_SOFTFLOAT_DIR:-}" >>"$FAKE_LOG"\n')
        os.chmod(os.path.join(bin_dir, "cmake"), 0o755)
        self.log = os.path.join(self.dir, "log")
        self.env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"], FAKE_LOG=self.log,
                        FAKE_PID=os.path.join(self.dir, "pid"))
        self.env.pop("CONSOLE_RT_SOFTFLOAT_DIR", None)
        git = ["git", "-C", self.root, "-c", "user.name=t", "-c", "user.email=t@t"]
        subprocess.run(git + ["init", "-q"], check=True)
        subprocess.run(git + ["commit", "-q", "--allow-empty", "-m", "t"], check=True)
        self.cores = sorted(os.sched_getaffinity(0))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def softfloat(self, built):
        """The two builds with SoftFloat compiled in and built, or neither."""
        for preset in PRESETS:
            build = os.path.join(self.root, "build", preset)
            with open(os.path.join(build, "build.ninja"), "w") as f:
                f.write("  DEFINES = -DCONSOLE_RT_SOFTFLOAT=1\n" if built else "  DEFINES =\n")
            archive = os.path.join(build, "bench", "softfloat", "build", "Linux-x86_64-GCC", "softfloat.a")
            if built:
                open(archive, "w").close()
            elif os.path.exists(archive):
                os.remove(archive)

    def run_script(self, *args, cwd=None, **env):
        return subprocess.run(["bash", os.path.join(self.root, "tools", "bench-arith.sh"), *args],
                              capture_output=True, text=True, cwd=cwd or self.dir,
                              env=dict(self.env, **env), timeout=60)

    def logged(self):
        if not os.path.exists(self.log):
            return ""
        with open(self.log) as f:
            return f.read()

    def test_bad_arguments_are_refused_before_anything_runs(self):
        core = str(self.cores[-1])
        absent = str(self.cores[-1] + 1)
        cases = [
            ["-c", "abc"], ["-c", absent], ["-c", core + "," + absent], ["-c", core + "," + core],
            ["-c", core + ",x"], ["-c", ""], ["-r", "0"], ["-r", "x"], ["-r", "-1"], ["-n", "0"],
            ["-n", "x"], ["-t", "x"], ["-t", "0"], ["-t", "1e"], ["stray"], ["-r", "3", "stray"],
            ["-x"],
        ]
        for args in cases:
            with self.subTest(args=args):
                p = self.run_script(*args, "-B")
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertTrue(p.stderr.startswith("bench-arith: ") or "\nUsage: " in p.stderr, p.stderr)
                self.assertNotIn("unbound", p.stderr)
                self.assertEqual(self.logged(), "")

    def test_a_build_without_softfloat_stops_the_script(self):
        self.softfloat(False)
        p = self.run_script("-B", "-c", str(self.cores[0]), "-r", "1")
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertIn("has no SoftFloat 3e", p.stderr)
        self.assertEqual(self.logged(), "")

    def test_a_relative_softfloat_folder_is_the_callers(self):
        self.softfloat(False)
        caller = os.path.join(self.dir, "caller")
        os.makedirs(caller)
        p = self.run_script("-c", str(self.cores[0]), cwd=caller, CONSOLE_RT_SOFTFLOAT_DIR="sf/softfloat-3e")
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertIn("cmake --preset bench " + os.path.join(caller, "sf/softfloat-3e"), self.logged())
        self.assertIn("--parallel 4", self.logged())

    def test_a_filter_that_matches_nothing_is_said_plainly(self):
        p = self.run_script("-B", "-c", str(self.cores[0]), "-r", "1", "-f", "nomatch")
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertIn("Failed to match any benchmarks", p.stderr)
        self.assertIn("no benchmark matches the filter 'nomatch'", p.stderr)
        self.assertNotIn("Traceback", p.stderr)

    def wait_for_pids(self, presets):
        pids = []
        for preset in presets:
            path = self.env["FAKE_PID"] + "." + preset
            for _ in range(200):
                if os.path.exists(path):
                    break
                time.sleep(0.05)
            with open(path) as f:
                pids.append(int(f.read()))
        return pids

    def assert_ended(self, pids):
        try:
            for pid in pids:
                for _ in range(50):
                    try:
                        os.kill(pid, 0)
                    except ProcessLookupError:
                        break
                    time.sleep(0.1)
                else:
                    self.fail("a benchmark still runs after the script")
        finally:
            for pid in pids:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def test_a_failed_run_ends_the_one_beside_it(self):
        if len(self.cores) < 2:
            self.skipTest("one core")
        p = self.run_script("-B", "-c", "%d,%d" % (self.cores[0], self.cores[1]), "-r", "1", FAKE_MODE="fail")
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assert_ended(self.wait_for_pids(["bench"]))

    def test_a_signal_ends_the_script_and_its_runs_at_once(self):
        cases = [[str(self.cores[0])]]
        if len(self.cores) >= 2:
            cases.append(["%d,%d" % (self.cores[0], self.cores[1])])
        for cores in cases:
            with self.subTest(cores=cores):
                for preset in PRESETS:
                    if os.path.exists(self.env["FAKE_PID"] + "." + preset):
                        os.remove(self.env["FAKE_PID"] + "." + preset)
                script = subprocess.Popen(["bash", os.path.join(self.root, "tools", "bench-arith.sh"), "-B", "-c",
                                           cores[0], "-r", "1"], cwd=self.dir, stderr=subprocess.DEVNULL,
                                          env=dict(self.env, FAKE_MODE="sleep"))
                pids = self.wait_for_pids(PRESETS if "," in cores[0] else ["bench"])
                script.send_signal(signal.SIGTERM)
                try:
                    self.assertEqual(script.wait(timeout=10), 143)
                finally:
                    script.kill()
                self.assert_ended(pids)

if __name__ == "__main__":
    unittest.main()
