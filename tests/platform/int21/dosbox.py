"""DOS programs run in a headless DOSBox, many cases per start.

A Batch collects cases (a program and the bytes of its standard input),
writes them as INn.TXT files beside the programs, and runs one generated batch
file in one DOSBox start:

    PROG ARGS < I0001.TXT > O0001.TXT
    ERRLVL > R0001.TXT

ERRLVL writes the exit code of the program before it (INT 21h function 4Dh),
then the state every program must leave as it found it (four interrupt
vectors and DOS's memory chain), and ends with NOT_RUN itself. It also runs
once before the first case: a case whose program never ran (a missing file)
shows NOT_RUN, and Batch.before is the state before any case, which each
case's `after` must equal. DOSBox 0.74 does
not run pipes ("|"), and a program that reads the keyboard never ends there,
so every start runs under a timeout.
"""

import os
import shutil
import subprocess
import tempfile

NOT_RUN = 123
DOSBOX_PROGRAMS = {"LOADFIX"}  # DOSBox's own, on its drive Z:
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
    def __init__(self, program, stdin, args):
        self.program, self.stdin, self.args = program, stdin, args
        self.out, self.rc, self.after = None, None, None

    def __repr__(self):
        return f"{self.program} {self.args} < {self.stdin!r}: exit {self.rc}, output {self.out!r}"


class Batch:
    def __init__(self, folders, extra=()):
        """Programs from the first of the folders that holds each; extra: more
        .COM files to copy beside them."""
        self.folders, self.extra = folders, extra
        self.items = []  # cases, and commands: lines of the batch file between them
        self.before = None

    @property
    def cases(self):
        return [c for c in self.items if isinstance(c, Case)]

    def add(self, program, stdin, args=""):
        """A case for PROGRAM.COM with these input bytes and this command
        line (which may name other programs to copy: see extra); filled in
        by run()."""
        case = Case(program, stdin, args)
        self.items.append(case)
        return case

    def command(self, line):
        """A line of the batch file run here, between the cases around it."""
        self.items.append(line)

    def run(self):
        if shutil.which("dosbox") is None:
            raise DosboxError("dosbox is not installed (tools/ensure-deps.sh installs it)")
        with tempfile.TemporaryDirectory(prefix="dosbox-") as folder:
            cases = self.cases
            for program in {c.program for c in cases} - DOSBOX_PROGRAMS | {"ERRLVL", *self.extra}:
                sources = [os.path.join(folder, program + ".COM") for folder in self.folders]
                source = next((path for path in sources if os.path.exists(path)), None)
                if source is None:
                    raise DosboxError(f"{program}.COM is not built (looked in {', '.join(self.folders)})")
                shutil.copy(source, folder)
            # ERRLVL first, so that even the first case's code is ERRLVL's own
            # when its program never ran.
            lines = ["@ECHO OFF", "ERRLVL > R0000.TXT"]
            i = 0
            for case in self.items:
                if not isinstance(case, Case):
                    lines.append(case)
                    continue
                i += 1
                with open(os.path.join(folder, "I%04d.TXT" % i), "wb") as f:
                    f.write(case.stdin)
                command = " ".join(filter(None, (case.program, case.args)))
                lines += ["%s < I%04d.TXT > O%04d.TXT" % (command, i, i), "ERRLVL > R%04d.TXT" % i]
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
            if "R0000.TXT" not in files:
                raise DosboxError("ERRLVL did not run before the first case")
            with open(files["R0000.TXT"], "rb") as f:
                self.before = f.read().decode("ascii", "replace").strip().split(" ", 1)[-1]
            for i, case in enumerate(cases, 1):
                out, rc = files.get("O%04d.TXT" % i), files.get("R%04d.TXT" % i)
                if out is None or rc is None:
                    raise DosboxError(f"case {i} left no output: {case!r}")
                with open(out, "rb") as f:
                    case.out = f.read()
                with open(rc, "rb") as f:
                    code, _, case.after = f.read().decode("ascii", "replace").strip().partition(" ")
                    case.rc = int(code or "-1")
                if case.rc == NOT_RUN:
                    raise DosboxError(f"case {i} did not run: {case!r}")
        return cases
