"""The break key on the real binaries: Ctrl-C on a terminal at every wait of
every program, with standard output the terminal and a file; and SIGINT while
each write is under way (sent by strace as the write enters the kernel), with
standard output a terminal and a file.

Every run ends with 255 and no report, with all output written that the
program had produced, except where the break comes during the termination's
own final write to a file: that write never waits, the break is dropped, and
the run ends as it would have."""

import os
import tempfile
import unittest

from faultmatrix import PROGRAMS, MatrixTest, run
from harness.terminal import Terminal
from harness.texts import show
from harness.waits import wait_blocked_in_read

def first_cases():
    """Each program with its first input, which reads every statement."""
    for name, (statements, cases) in PROGRAMS.items():
        case, lines, rc, _ = cases[0]
        yield name, statements.replace("A", "W"), case, lines


def screen_before(m, lines, s):
    """The terminal before statement s: each write statement's output and the
    echo of each line typed for a read statement."""
    out, typed = b"", iter(lines)
    for t in range(s):
        if m.statements[t] == "W":
            out += b"".join(b for u, b in m.writes if u == t)
        else:
            out += next(typed) + b"\n"
    return out


class Breaks(MatrixTest):

    def break_at_wait(self, binary, m, lines, k, to_file):
        """Types the lines of the first k read statements, each when the
        program waits for it, then Ctrl-C at the next wait."""
        reads = [s for s, c in enumerate(m.statements) if c == "R"]
        with tempfile.TemporaryDirectory(prefix="faultmatrix-") as tmp:
            path = os.path.join(tmp, "stdout")
            with Terminal([binary], stdout=path if to_file else "tty") as t:
                n = wait_blocked_in_read(t.proc.pid)
                for line in lines[:k]:
                    t.type(line + b"\n")
                    n = wait_blocked_in_read(t.proc.pid, n + 1)
                # The screen: the echo alone when standard output is a file.
                t.read_until(b"".join(line + b"\n" for line in lines[:k]) if to_file
                             else screen_before(m, lines, reads[k]))
                shown = len(t.screen)
                t.type(b"\x03")
                rc = t.finish()
                after = t.screen[shown:]
                screen = t.screen[:shown]
            if to_file:
                with open(path, "rb") as f:
                    return rc, f.read(), after
            return rc, screen, after

    def test_ctrl_c_at_every_wait(self):
        models = self.models("file")
        jobs = []
        for name, statements, case, lines in first_cases():
            m = models[name, case]
            for k in range(statements.count("R")):
                for to_file in (False, True):
                    jobs.append(((name, k, to_file), lambda b=self.binaries[name], m=m, lines=lines, k=k,
                                 f=to_file: self.break_at_wait(b, m, lines, k, f)))
        for (name, k, to_file), (rc, out, after) in self.parallel(jobs).items():
            m = models[name, next(c for n, _, c, _ in first_cases() if n == name)]
            lines = next(l for n, _, _, l in first_cases() if n == name)
            s = [i for i, c in enumerate(m.statements) if c == "R"][k]
            what = f"{name}: Ctrl-C at read statement {k + 1}, stdout {'a file' if to_file else 'the terminal'}"
            self.assertEqual(255, rc, f"{what}: exit code")
            expected = m.before(s) if to_file else screen_before(m, lines, s)
            self.assertEqual(show(expected), show(out), f"{what}: output")
            self.assertIn(after, (b"", b"^C", b"\x03"), f"{what}: nothing after the break but its echo")

    def interrupted_write(self, binary, lines, stdout, j):
        """SIGINT to the program as it enters its j-th write to standard
        output: strace sends it at the call's entry, before the kernel has
        taken a byte."""

        def options(paths):
            return ["-o", "/dev/null", "-P", paths["out"], "-e", "trace=write",
                    "-e", f"inject=write:signal=SIGINT:when={j}"]

        return run(binary, lines, stdin="tty", stdout=stdout, strace=options)

    def interrupted_writes(self, stdout):
        """SIGINT during every write to stdout (for a file: its one write, at
        the end), each sent by strace. Yields (what, model, j, result)."""
        models = self.models("file")
        jobs = []
        for name, statements, case, lines in first_cases():
            m = models[name, case]
            for j in range(1, (len(m.writes) if stdout == "tty" else 1) + 1):
                jobs.append(((name, j), lambda b=self.binaries[name], lines=lines, j=j:
                             self.interrupted_write(b, lines, stdout, j)))
        for (name, j), got in self.parallel(jobs).items():
            case = next(c for n, _, c, _ in first_cases() if n == name)
            yield f"{name}: SIGINT during write {j} to {stdout}", models[name, case], j, got

    def test_ctrl_c_during_the_final_write(self):
        # The termination's own write to a file: the break is dropped.
        for what, m, j, got in self.interrupted_writes("file"):
            self.expect(what, got, m.rc, m.out)

    # Opt-in. strace sends the signal at the write's entry, so the run itself
    # depends on no timing.
    @unittest.skipUnless(os.environ.get("CONSOLE_RT_TIMING_TESTS"),
                         "opt-in: set CONSOLE_RT_TIMING_TESTS=1 to run")
    def test_ctrl_c_while_a_statement_is_written(self):
        # The write under way completes; the break is taken at the next
        # request, here the next read with its line already typed.
        for what, m, j, got in self.interrupted_writes("tty"):
            self.expect(what, got, 255, b"".join(b for _, b in m.writes[:j]))

if __name__ == "__main__":
    unittest.main()
