"""The fault matrix on the real binaries with real descriptors: every kind of
standard input (a file, a pipe, closed, a directory) with every kind of
standard output (a file, a pipe, a terminal, /dev/null, /dev/full, closed, a
pipe whose reader has gone), for every input; and a file size limit at every
byte of the output."""

import unittest

from faultmatrix import MatrixTest, Sites, run, site_of

# What standard input gives: the code at the first read statement, or None
# for the fault-free run.
STDIN = {"file": None, "pipe": None, "closed": 6, "dir": 5}
STDOUT = ("file", "pipe", "tty", "/dev/null", "/dev/full", "closed", "broken-pipe")


class RealDescriptors(MatrixTest):

    def test_every_standard_input_with_every_standard_output(self):
        models = self.models("file")
        sites = Sites()
        for name, statements, case, lines, rc, answer in self.cases():
            m = models[name, case]
            first_read = statements.index("R")
            jobs = [((i, o), lambda i=i, o=o: run(self.binaries[name], lines, stdin=i, stdout=o))
                    for i in STDIN for o in STDOUT]
            for (i, o), got in self.parallel(jobs).items():
                what = f"{name} ({case}), stdin {i}, stdout {o}"
                code = STDIN[i] if STDIN[i] is not None else m.rc
                if o in ("file", "pipe", "tty"):
                    if STDIN[i] is None:
                        self.expect(what, got, m.rc, m.out)
                    else:
                        self.expect(what, got, code, m.before(first_read), code, sites,
                                    site_of(name, statements, first_read, answer))
                    continue
                # Output lost: only the exit code tells. /dev/full is a device,
                # so the first statement fails; closed output and a pipe
                # without a reader take files' way: the final write fails,
                # which decides the code only of a run that would end with 0.
                expected = {"/dev/null": code, "/dev/full": 160,
                            "closed": code or 6, "broken-pipe": code or 160}[o]
                self.assertEqual(expected, got[0], f"{what}: exit code; standard error {got[2]!r}")
                self.assertEqual(b"", got[2], f"{what}: standard error")
        sites.check(self)

    def test_file_size_limit_at_every_byte(self):
        models = self.models("file", traced=False)
        for name, statements, case, lines, rc, answer in self.cases():
            m = models[name, case]
            self.assertEqual(rc, m.rc, f"{name} ({case}): the fault-free run")
            jobs = [(size, lambda size=size: run(self.binaries[name], lines, fsize=size))
                    for size in range(len(m.out) + 2)]
            for size, got in self.parallel(jobs).items():
                # The dialogue's one write comes up short (101, by the mended
                # end, when the run would succeed); the report's bytes past
                # the limit are dropped.
                cut = size < len(m.out)
                self.expect(f"{name} ({case}), file size limit {size}", got,
                            101 if cut and m.rc == 0 else m.rc, m.out[:size])


if __name__ == "__main__":
    unittest.main()
