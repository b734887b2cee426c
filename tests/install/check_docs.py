#!/usr/bin/env python3
"""Checks what the documents quote from a build against the installed build:

  - every shell session in README.md and the rendered manual pages (a line
    "$ COMMAND" and the lines it prints, up to an empty line) is run, with
    build/default/ read as the build under test, and must print those lines
    (a session in another build's folder, build/dos/, is that build's);
    SSSS:OOOO in a quoted line stands for any location (and the command that
    follows takes the one printed); "/…/" stands for any leading path;
  - "Line N is the `TEXT`" after a session that names FILE:N: line N of FILE
    holds TEXT;
  - every row of a page's table of examples (a header "typed … answer" with one
    typed line a row, or "first second … answer" with one number a line) gives
    that answer, or ends with that run-time error;
  - "exactly the N bytes of the prompt": the program's first output line;
  - no document quotes a location of its own: a report is written with the
    placeholder SSSS:OOOO, as no one location holds for every build.

Usage: check_docs.py SOURCE_DIR BUILD_DIR PREFIX RENDERED_PAGE...
For another target: CONSOLE_RT_EMULATOR and ADDR2LINE, as for check_install.sh.
Prints one line per failure; the exit status is the number of failures (at most
125), and the last line counts the checks.
"""
import os
import re
import shlex
import subprocess
import sys

LOCATION = re.compile(r"(?<=at )([0-9A-F]{4}):([0-9A-F]{4})(?=!)")
EMULATOR = os.environ.get("CONSOLE_RT_EMULATOR", "")  # runs a binary of another target
ADDR2LINE = os.environ.get("ADDR2LINE", "addr2line")
REPORT = re.compile(r"Runtime error \d{3} at [0-9A-F]{4}:[0-9A-F]{4}!")


class Checker:
    def __init__(self, source, build, prefix):
        self.source, self.build, self.prefix = source, build, prefix
        self.env = dict(os.environ, PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"],
                        LC_ALL="C.UTF-8")
        self.checks = self.failures = 0

    def check(self, ok, what):
        self.checks += 1
        if not ok:
            self.failures += 1
            print(f"FAIL: {what}")

    def session_command(self, command):
        """The command of a session for this build: build/default/ is the build
        under test, and the programs and addr2line are the ones for its target."""
        command = command.replace("build/default/", self.build.rstrip("/") + "/")
        start = r"(^|\|\s*)"
        bin_dir = os.path.join(self.prefix, "bin")
        command = re.sub(start + r"(elapsed|circle|scholarship)\b", lambda m: f"{m.group(1)}{bin_dir}/{m.group(2)}",
                         command)
        if EMULATOR:
            command = re.sub(start + r"(?=\S*\b(?:elapsed|circle|scholarship)\b)", r"\1" + EMULATOR + " ", command)
        return re.sub(start + r"addr2line\b", lambda m: m.group(1) + ADDR2LINE, command)

    def shell(self, command):
        """What a command prints, without CRs."""
        r = subprocess.run(["bash", "-c", command], cwd=self.source, env=self.env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
        return r.stdout.decode("utf-8", errors="replace").replace("\r", "")

    def program(self, name, data):
        """(exit code, output bytes) of an installed program."""
        r = subprocess.run(shlex.split(EMULATOR) + [os.path.join(self.prefix, "bin", name)], input=data,
                           capture_output=True, timeout=60)
        return r.returncode, r.stdout

    # --- sessions -------------------------------------------------------------

    @staticmethod
    def sessions(lines):
        """Every "$ COMMAND" with the lines after it, in order."""
        i = 0
        while i < len(lines):
            m = re.match(r"^ +\$ (.*)$", lines[i])
            i += 1
            if not m:
                continue
            indent = lines[i - 1].index("$")
            printed = []
            while i < len(lines) and lines[i].strip() and not lines[i][indent:].startswith("$ "):
                printed.append(lines[i][indent:])
                i += 1
            yield m.group(1), printed

    def check_sessions(self, doc, lines, shows_sessions=True):
        location = None  # the last location a session printed
        named = None  # the last FILE:LINE a session printed
        ran = 0
        for command, want in self.sessions(lines):
            if re.search(r"\bbuild/(?!default/)", command):
                continue  # a session of another build (the DOS programs)
            ran += 1
            run = self.session_command(command)
            if location:
                run = run.replace("SSSS", location[0]).replace("OOOO", location[1])
            got = self.shell(run).splitlines()
            patterns = [line_pattern(line) for line in want]
            ok = len(got) == len(want) and all(p.fullmatch(g) for p, g in zip(patterns, got))
            self.check(ok, f"{doc}: `{command}` prints {got!r}, the document says {want!r}")
            for line in got:
                m = LOCATION.search(line)
                location = m.groups() if m else location
                m = re.fullmatch(r"(/.*):(\d+)(?: .*)?", line)
                named = (m.group(1), int(m.group(2))) if m else named
        if shows_sessions:  # none found: they are no longer recognised
            self.check(ran > 0, f"{doc}: no session of this build found")
        return named

    def check_line_claims(self, doc, text, named):
        for m in re.finditer(r"Line (\d+) is the `([^`]+)`", text):
            if not named:
                self.check(False, f"{doc}: 'Line {m.group(1)}' follows no session that names a line")
                continue
            path, line = named
            self.check(int(m.group(1)) == line, f"{doc}: says line {m.group(1)}, the build names line {line}")
            try:
                with open(path, encoding="utf-8") as f:
                    source = f.read().splitlines()
                held = source[int(m.group(1)) - 1] if int(m.group(1)) <= len(source) else ""
            except OSError:
                held = ""
            self.check(m.group(2) in held, f"{doc}: line {m.group(1)} of {path} is {held!r}, not {m.group(2)}")

    # --- pages ----------------------------------------------------------------

    def check_examples(self, doc, name, lines):
        header = next((i for i, line in enumerate(lines)
                       if re.fullmatch(r" +(typed|first) .*answer", line)), None)
        self.check(header is not None, f"{doc}: no table of examples found (a header 'typed … answer')")
        if header is None:
            return
        column = lines[header].index("answer")
        one_line = lines[header].split()[0] == "typed"
        rows = 0
        for line in lines[header + 1:]:
            if not line.strip():
                break
            rows += 1
            typed, answer = line[:column].strip(), line[column:].strip()
            text = typed + "\r\n" if one_line else "".join(t + "\r\n" for t in typed.split())
            rc, out = self.program(name, (text + "\r\n").encode("ascii"))
            out = out.decode("cp866").replace("\r", "")
            error = re.fullmatch(r"run-time error (\d+)", answer)
            if error:
                ok = rc == int(error.group(1)) and re.search(rf"Runtime error {int(error.group(1)):03d} at \S+!\n\Z", out)
            else:
                ok = rc == 0 and answer in out.splitlines()
            self.check(ok, f"{doc}: '{typed}' gives exit {rc} and {out!r}, the page says '{answer}'")
        self.check(rows > 0, f"{doc}: the table of examples has no rows")

    def check_prompt_size(self, doc, name, text, sample):
        for m in re.finditer(r"exactly\s+the\s+(\d+)\s+bytes\s+of\s+the\s+prompt", text):
            size = self.program(name, sample)[1].find(b"\r\n")
            self.check(int(m.group(1)) == size, f"{doc}: says the prompt has {m.group(1)} bytes, it has {size}")


def line_pattern(line):
    pattern = re.escape(line).replace("SSSS:OOOO", "[0-9A-F]{4}:[0-9A-F]{4}")
    return re.compile(pattern.replace(re.escape("/…/"), "/(?:.*/)?", 1) if line.startswith("/…/") else pattern)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    source, build, prefix, pages = argv[0], argv[1], argv[2], argv[3:]
    c = Checker(source, build, prefix)
    samples = {"elapsed": b"3700\r\n\r\n", "circle": b"3\r\n4\r\n5\r\n0\r\n\r\n", "scholarship": b"4.5\r\n\r\n"}

    readme = os.path.join(source, "README.md")
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    c.check(not REPORT.search(text), f"README.md quotes a location: {REPORT.findall(text)}")
    named = c.check_sessions("README.md", text.splitlines())
    c.check_line_claims("README.md", text, named)

    for page in pages:
        doc = os.path.basename(page).rsplit(".", 1)[0]  # elapsed.1 from elapsed.1.txt
        name = doc.rsplit(".", 1)[0]
        with open(page, encoding="utf-8") as f:
            text = f.read()
        lines = text.splitlines()
        c.check(not REPORT.search(text), f"{doc} quotes a location: {REPORT.findall(text)}")
        c.check_sessions(doc, lines, shows_sessions=name in samples)
        if name in samples and os.access(os.path.join(prefix, "bin", name), os.X_OK):
            c.check_examples(doc, name, lines)
            c.check_prompt_size(doc, name, text, samples[name])

    print(f"documents: {c.checks - c.failures} of {c.checks} checks good")
    return min(c.failures, 125)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
