"""DOS programs run in a headless DOSBox, many cases per start.

A Batch collects cases (a program and the bytes of its standard input),
writes them as INn.TXT files beside the programs, and runs one generated batch
file in one DOSBox start:

    PROG < I0001.TXT > O0001.TXT
    ERRLVL > R0001.TXT

ERRLVL writes the exit code of the program before it (INT 21h function 4Dh)
and ends with NOT_RUN itself; it also runs once before the first case, so a
case whose program never ran (a missing file) shows NOT_RUN. DOSBox 0.74 does
not run pipes ("|"), and a program that reads the keyboard never ends there,
so every start runs under a timeout.
"""

import os
import shutil
import subprocess
import tempfile

NOT_RUN = 123
START_TIMEOUT = 60  # seconds for one DOSBox start with all its cases (about 3 s)

CONFIG = """\
[sdl]
output=surface
[dosbox]
memsize=4
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "{folder}"
c:
CALL CASES.BAT
exit
"""


class DosboxError(AssertionError):
    pass


class Case:
    def __init__(self, program, stdin):
        self.program, self.stdin = program, stdin
        self.out, self.rc = None, None

    def __repr__(self):
        return f"{self.program} < {self.stdin!r}: exit {self.rc}, output {self.out!r}"


class Batch:
    def __init__(self, bin_dir):
        self.bin_dir = bin_dir
        self.cases = []

    def add(self, program, stdin):
        """A case for PROGRAM.COM with these input bytes; filled in by run()."""
        case = Case(program, stdin)
        self.cases.append(case)
        return case

    def run(self):
        if shutil.which("dosbox") is None:
            raise DosboxError("dosbox is not installed (tools/ensure-deps.sh installs it)")
        with tempfile.TemporaryDirectory(prefix="dosbox-") as folder:
            for program in {c.program for c in self.cases} | {"ERRLVL"}:
                source = os.path.join(self.bin_dir, program + ".COM")
                if not os.path.exists(source):
                    raise DosboxError(f"{source} is not built")
                shutil.copy(source, folder)
            # ERRLVL first, so that even the first case's code is ERRLVL's own
            # when its program never ran.
            lines = ["@ECHO OFF", "ERRLVL > NUL"]
            for i, case in enumerate(self.cases, 1):
                with open(os.path.join(folder, "I%04d.TXT" % i), "wb") as f:
                    f.write(case.stdin)
                lines += ["%s < I%04d.TXT > O%04d.TXT" % (case.program, i, i), "ERRLVL > R%04d.TXT" % i]
            with open(os.path.join(folder, "CASES.BAT"), "wb") as f:
                f.write("\r\n".join(lines + [""]).encode())
            config = os.path.join(folder, "dosbox.conf")
            with open(config, "w") as f:
                f.write(CONFIG.format(folder=folder))
            env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=folder)
            r = subprocess.run(["timeout", "-k", "5", str(START_TIMEOUT), "dosbox", "-conf", config],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, env=env, cwd=folder)
            if r.returncode != 0:
                raise DosboxError(f"DOSBox ended with {r.returncode} (124: it outlived "
                                  f"{START_TIMEOUT} s): {r.stderr[-2000:]!r}")
            files = {name.upper(): os.path.join(folder, name) for name in os.listdir(folder)}
            for i, case in enumerate(self.cases, 1):
                out, rc = files.get("O%04d.TXT" % i), files.get("R%04d.TXT" % i)
                if out is None or rc is None:
                    raise DosboxError(f"case {i} left no output: {case!r}")
                with open(out, "rb") as f:
                    case.out = f.read()
                with open(rc, "rb") as f:
                    case.rc = int(f.read().strip() or b"-1")
                if case.rc == NOT_RUN:
                    raise DosboxError(f"case {i} did not run: {case!r}")
        return self.cases
