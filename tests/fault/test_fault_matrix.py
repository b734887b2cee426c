"""The fault matrix on the real binaries, faults injected with strace: the
n-th read() of standard input and the n-th write() of standard output
failing, for n = 1, 2, ... until the fault is no longer met."""

import unittest

from faultmatrix import (DEVICE, PROGRAMS, READ_CODES, WRITE_CODES, MatrixTest, Sites,
                         inject, run, site_of)


class InjectedFaults(MatrixTest):
    # -- reads ---------------------------------------------------------------

    def test_read_fails_at_every_read(self):
        for stdin in ("file", "pipe", "tty"):
            sites = Sites()
            models = self.models(stdin)
            for name, statements, case, lines, rc, answer in self.cases():
                m = models[name, case]
                self.assertEqual(rc, m.rc, f"{name} {case}: the fault-free run")
                jobs = [((errno, n), lambda e=errno, n=n: run(self.binaries[name], lines, stdin=stdin,
                                                             strace=inject("read", e, n, "in")))
                        for errno in READ_CODES for n in range(1, len(m.read_stmt) + 2)]
                for (errno, n), got in self.parallel(jobs).items():
                    what = f"{name} ({case}), stdin a {stdin}: read {n} fails with {errno}"
                    if n > len(m.read_stmt):  # not met: the fault-free run
                        self.expect(what, got, m.rc, m.out)
                        continue
                    s = m.read_stmt[n - 1]
                    code = READ_CODES[errno]
                    self.expect(what, got, code, m.before(s), code, sites, site_of(name, statements, s, answer))
            sites.check(self)

    # -- writes --------------------------------------------------------------

    def write_expectation(self, m, stdout, errno, n, persistent):
        """(exit code, output, report code or None, site) for the n-th write
        failing, once or from then on; None when the run does not make n
        writes."""
        code = WRITE_CODES[stdout][errno]
        report = m.report
        if DEVICE[stdout]:
            statement_writes = len(m.writes)
            if n <= statement_writes:
                s = m.writes[n - 1][0]
                out = b"".join(b for _, b in m.writes[:n - 1])
                return (code, out, None if persistent else code, s)
        else:
            statement_writes = 1
            if n == 1:  # the final write: the mended end
                if m.rc == 0:
                    return (code, b"", None, None)
                return (m.rc, b"" if persistent else report, None, None)
        k = n - statement_writes - 1  # a byte of the report: dropped
        if k >= len(report):
            return None
        cut = len(m.dialogue) + k
        return (m.rc, m.out[:cut] if persistent else m.out[:cut] + m.out[cut + 1:], None, None)

    def test_write_fails_at_every_write(self):
        models = self.models("file")
        for stdout in WRITE_CODES:
            sites = Sites()
            for name, statements, case, lines, rc, answer in self.cases():
                m = models[name, case]
                total = (len(m.writes) if DEVICE[stdout] else 1) + len(m.report)
                jobs = [((errno, n, p), lambda e=errno, n=n, p=p: run(
                            self.binaries[name], lines, stdout=stdout,
                            strace=inject("write", e, f"{n}+" if p else n, "out")))
                        for errno in WRITE_CODES[stdout] for n in range(1, total + 2) for p in (False, True)]
                for (errno, n, p), got in self.parallel(jobs).items():
                    what = (f"{name} ({case}), stdout {stdout}: write {n}{' and later' if p else ''} "
                            f"fails with {errno}")
                    e = self.write_expectation(m, stdout, errno, n, p)
                    if e is None:  # not met: the fault-free run
                        self.assertEqual(n, total + 1, what)
                        e = (m.rc, m.out, None, None)
                    rc, out, report, site = e
                    if stdout == "/dev/null":
                        self.assertEqual(rc, got[0], f"{what}: exit code; standard error {got[2]!r}")
                        continue
                    self.expect(what, got, rc, out, report, sites,
                                site if site is None else site_of(name, statements, site, answer))
            sites.check(self)


if __name__ == "__main__":
    unittest.main()
