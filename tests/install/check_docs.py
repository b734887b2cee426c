#!/usr/bin/env python3
"""Checks what the documents quote from a build against the installed build,
and what they show of the source tree against the tree:

  - every shell session in the documents (README.md, docs/*.md,
    bench/README.md) and the rendered manual pages (a line
    "$ COMMAND" and the lines it prints, up to an empty line) is run, with
    build/default/ read as the build under test, and must print those lines
    (a session in another build's folder, build/int21/, is that build's);
    SSSS:OOOO in a quoted line stands for any location (and the command that
    follows takes the one printed); "/…/" stands for any leading path;
  - "Line N is the `TEXT`" after a session that names FILE:N: line N of FILE
    holds TEXT;
  - every row of a page's table of examples (a header "typed … answer" with one
    typed line a row, or "first second … answer" with one number a line) gives
    that answer, or ends with that run-time error;
  - "exactly the N bytes of the prompt": the program's first output line;
  - no document quotes a location of its own: a report is written with the
    placeholder SSSS:OOOO, as no one location holds for every build;
  - a session "$ tools/run.sh NAME" is a dialogue as the terminal shows it:
    what is typed after each prompt, then the program's output;
  - every path a document shows exists after the commands that the document
    gave before it, in its code blocks: a path of the source tree exists in
    the tree, one under build/ lies in a folder that such a command made (a
    preset's configure, build, test or workflow, tools/run.sh, a -B folder,
    mkdir, cp, a redirection), and a file that a command reads with "<" was
    made so too; tools/test.sh runs every test but is no step an example
    may rely on;
  - every tools/ensure-deps.sh a document gives names groups of the script;
  - README.md's first screen gives a command that runs a program, the quick
    tests and every test, and its table of folders names every folder of the
    tree's top and of tests/;
  - every consumer build a document gives (cmake -S examples -B DIR, or a
    compiler line with $(pkg-config …)) builds as given, with <prefix> (or
    "$HOME/.local") the installed prefix, and its report's location leads to
    a line of the example;
  - a session's command that exits with a status other than 0 fails, unless
    the session shows the status ($?);
  - a file under a build's folder that a session run of that build shows is
    in that build (in --sessions mode too); a link [text](target) to a file
    of the tree leads to one;
  - every exit code that the README, a program's page (EXIT STATUS,
    DIAGNOSTICS) or console_rt(3) lists is in EXIT_CODES, each code of
    which the installed programs are run to give; and every code the table
    makes a program give is listed (or in a range listed).

Usage: check_docs.py SOURCE_DIR BUILD_DIR PREFIX RENDERED_PAGE...
       check_docs.py --sessions SOURCE_DIR DOCUMENT...
The second form runs the sessions of the documents alone, for the builds that
CONSOLE_RT_DOCS_BUILD_DIRS names ("int21=DIR ..."), each session of a build
folder build/NAME/ with that folder, and a folder the document makes itself
(mkdir -p build/NAME) in a scratch folder.
CONSOLE_RT_DOCS_DIR: a folder holding the documents to check in place of the
tree's own; CONSOLE_RT_DOCS_BUILDS: a folder to keep the consumer builds in
between runs (they are built again when it lacks them).
For another target: CONSOLE_RT_EMULATOR and ADDR2LINE, as for check_install.sh.
Prints one line per failure; the exit status is the number of failures (at most
125), and the last line counts the checks.
"""
import fnmatch
import glob
import hashlib
import json
import os
import re
import resource
import shlex
import signal
import tempfile
import subprocess
import sys
import time

LOCATION = re.compile(r"(?<=at )([0-9A-F]{4}):([0-9A-F]{4})(?=!)")
EMULATOR = os.environ.get("CONSOLE_RT_EMULATOR", "")  # runs a binary of another target
ADDR2LINE = os.environ.get("ADDR2LINE", "addr2line")
REPORT = re.compile(r"Runtime error \d{3} at [0-9A-F]{4}:[0-9A-F]{4}!")
# Every document of the source tree that the check reads, README.md first.
DOCUMENTS = ["README.md", "docs/*.md", "bench/README.md"]
FIRST_SCREEN = 40  # lines
GOOD = b"3700\r\n\r\n"  # a whole dialogue of elapsed
# Every exit code that a document may list, and how to make an installed
# program end with it: (code, program, input, how). How: "plain" (a file in,
# a pipe out), "closed out", "eventfd out", "/dev/full out", "directory in",
# "no room" (a file out, no room for a byte), "inject ERRNO" (its first read
# of the input file fails so), "SIGNAL" (sent while it waits for input). A
# code with no program is made by the library alone, in a test of its own.
EXIT_CODES = [
    (0, "elapsed", GOOD, "plain"),
    (1, "elapsed", GOOD, "eventfd out"),
    (5, "elapsed", GOOD, "directory in"),
    (6, "elapsed", GOOD, "closed out"),
    (31, "elapsed", GOOD, "inject ENOMEM"),
    (101, "elapsed", GOOD, "no room"),
    (106, "elapsed", b"abc\r\n", "plain"),
    (106, "circle", b"abc\r\n", "plain"),
    (106, "scholarship", b"abc\r\n", "plain"),
    (129, "elapsed", b"", "SIGHUP"),
    (143, "elapsed", b"", "SIGTERM"),
    (160, "elapsed", GOOD, "/dev/full out"),
    (161, "elapsed", GOOD, "inject EIO"),
    (207, "circle", b"182\r\n0\r\n3\r\n4\r\n\r\n", "plain"),
    (255, "elapsed", b"", "SIGINT"),
] + [(code, None, b"", "the library's unit and fault tests") for code in (2, 3, 4, 102, 103, 104, 105, 200, 201, 202,
                                                                           205, 215)]
# The codes of the three programs: each may end with the others' few too.
SHARED_CODES = {0, 1, 5, 6, 31, 101, 129, 143, 160, 161, 255}
# A path: words of file names with / between, placeholders <name> and "*".
PATH = r"(?:[\w.*+-]|<[\w-]+>)+(?:/(?:[\w.*+-]|<[\w-]+>)+)*/?"


class Checker:
    def __init__(self, source, build, prefix, builds=None):
        self.source, self.build, self.prefix = source, build, prefix
        # The builds whose sessions run: build/NAME/ read as the folder given.
        self.builds = dict(builds or {}, default=build) if build else dict(builds or {})
        self.scratch_dir = tempfile.TemporaryDirectory(prefix="check_docs_scratch_")
        self.scratch = self.scratch_dir.name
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
        def folder(m):
            if m.group(1) not in self.builds:
                return m.group(0)
            # A path with spaces stays one word, inside a '…' word too.
            quoted = shlex.quote(self.builds[m.group(1)].rstrip("/"))
            return f"'{quoted}'" if command.count("'", 0, m.start()) % 2 else quoted

        command = re.sub(r"\bbuild/([\w.+-]+)(?=/|\s|'|$)", folder, command)
        start = r"(^|\|\s*)"
        bin_dir = shlex.quote(os.path.join(self.prefix, "bin"))
        command = re.sub(start + r"(elapsed|circle|scholarship)\b", lambda m: f"{m.group(1)}{bin_dir}/{m.group(2)}",
                         command)
        if EMULATOR:
            command = re.sub(start + r"(?=(?:'[^']*'|[^\s'])*\b(?:elapsed|circle|scholarship)\b)", r"\1" + EMULATOR + " ",
                             command)
        return re.sub(start + r"addr2line\b", lambda m: m.group(1) + ADDR2LINE, command)

    def shell(self, command, status=None):
        """What a command prints, without CRs; with status, a list, its exit
        status and standard error are appended to it."""
        r = subprocess.run(["bash", "-c", command], cwd=self.source, env=self.env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
        if status is not None:
            status += [r.returncode, r.stderr.decode("utf-8", errors="replace")]
        return r.stdout.decode("utf-8", errors="replace").replace("\r", "")

    def program(self, name, data):
        """(exit code, output bytes) of an installed program."""
        r = subprocess.run(shlex.split(EMULATOR) + [os.path.join(self.prefix, "bin", name)], input=data,
                           capture_output=True, timeout=60)
        return r.returncode, r.stdout

    def make_code(self, program, data, how):
        """The exit code of an installed program run as `how` says."""
        binary = shlex.split(EMULATOR) + [os.path.join(self.prefix, "bin", program)]
        with tempfile.TemporaryDirectory(prefix="check_docs_code_") as tmp:
            source = os.path.join(tmp, "in")
            with open(source, "wb") as f:
                f.write(data)
            stdin = os.open("/" if how == "directory in" else source, os.O_RDONLY)
            out = os.path.join(tmp, "out")
            limit = 0 if how == "no room" else None
            if how == "eventfd out":
                stdout = os.eventfd(0)
            elif how == "/dev/full out":
                stdout = os.open("/dev/full", os.O_WRONLY)
            else:
                stdout = os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
            if how.startswith("inject "):
                binary = ["strace", "-f", "-qq", "-o", "/dev/null", "-P", source, "-e", "trace=read",
                          "-e", f"inject=read:error={how.split()[1]}:when=1"] + binary

            def setup():
                for name in ("SIGINT", "SIGPIPE", "SIGXFSZ"):
                    signal.signal(getattr(signal, name), signal.SIG_DFL)
                if limit is not None:
                    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
                if how == "closed out":
                    os.close(1)

            try:
                if how.startswith("SIG"):  # it waits on an empty pipe for the signal
                    p = subprocess.Popen(binary, stdin=subprocess.PIPE, stdout=subprocess.PIPE, preexec_fn=setup)
                    wait_asleep(p.pid)
                    p.send_signal(getattr(signal, how))
                    p.communicate(timeout=60)
                    return 128 - p.returncode if p.returncode < 0 else p.returncode  # as a shell shows it
                r = subprocess.run(binary, stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL, preexec_fn=setup,
                                   timeout=60)
                return r.returncode
            finally:
                os.close(stdin)
                os.close(stdout)

    def check_exit_codes(self, doc, listed, program=None, errors_only=False):
        """Every code that a document lists is in EXIT_CODES, for its program;
        and every code that the table makes the program (any program, for
        program None) end with is listed, or in a range listed."""
        codes, ranges = listed
        makes = {code for code, name, _, _ in EXIT_CODES if name and (program is None or name == program
                                                                      or code in SHARED_CODES)}
        makes -= {0, 129, 143, 255} if errors_only else set()
        for code in sorted(codes):
            ok = any(c == code and (name is None or program is None or name == program or c in SHARED_CODES)
                     for c, name, _, _ in EXIT_CODES)
            self.check(ok, f"{doc}: lists exit code {code}, which the table of codes does not make"
                       f"{' ' + program + ' end with' if program else ''}")
        for code in sorted(makes):
            ok = code in codes or any(low <= code <= high for low, high in ranges)
            self.check(ok, f"{doc}: does not list exit code {code}, which {program or 'a program'} can end with")

    def check_code_table(self):
        for code, program, data, how in EXIT_CODES:
            if not program or not os.access(os.path.join(self.prefix, "bin", program), os.X_OK):
                continue
            if EMULATOR and (how.startswith("SIG") or how.startswith("inject ")):
                continue  # the emulator stands between the program and the signal or the fault
            if how.startswith("inject ") and not shutil_which("strace"):
                continue
            got = self.make_code(program, data, how)
            self.check(got == code, f"{program} run with {how} ends with {got}, the table of codes says {code}")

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
            # A terminal's screen (tools/run.sh NAME) keeps its empty lines up
            # to the end of the code block; any other session ends at one.
            screen = re.fullmatch(r"tools/run\.sh \S+", m.group(1))
            printed = []
            while i < len(lines) and not lines[i][indent:].startswith("$ "):
                if not lines[i].strip():
                    following = lines[i + 1] if i + 1 < len(lines) else ""
                    if not (screen and following.startswith(" " * indent) and following.strip()):
                        break
                printed.append(lines[i][indent:])
                i += 1
            yield m.group(1), printed

    def check_sessions(self, doc, lines, shows_sessions=True):
        location = None  # the last location a session printed
        named = None  # the last FILE:LINE a session printed
        ran = 0
        for command, want in self.sessions(lines):
            folders = set(re.findall(r"\bbuild/([\w.+-]+)", command)) - set(self.builds)
            m = re.fullmatch(r"mkdir -p build/([\w.+-]+)", command)
            if m and set(self.builds) - {"default"} and m.group(1) not in preset_folders(self.source):
                # A folder of the document's own, beside the builds it uses.
                self.builds[m.group(1)] = os.path.join(self.scratch, m.group(1))
                folders = set()
            if folders:
                continue  # a session of another build (the DOS programs)
            ran += 1
            m = re.fullmatch(r"tools/run\.sh (elapsed|circle|scholarship)", command)
            if m:
                if os.access(os.path.join(self.prefix, "bin", m.group(1)), os.X_OK):
                    self.check_dialogue(doc, m.group(1), want)
                continue
            run = self.session_command(command)
            if location:
                run = run.replace("SSSS", location[0]).replace("OOOO", location[1])
            status = []
            got = self.shell(run, status).splitlines()
            patterns = [line_pattern(line) for line in want]
            ok = len(got) == len(want) and all(p.fullmatch(g) for p, g in zip(patterns, got))
            self.check(ok, f"{doc}: `{command}` prints {got!r}, the document says {want!r}")
            # A command that fails fails the session, unless the session shows its status.
            self.check(status[0] == 0 or re.search(r"\$\?|PIPESTATUS", command),
                       f"{doc}: `{command}` exits with {status[0]}: {status[1][-300:]!r}")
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

    # --- documents of the source tree ----------------------------------------

    def check_dialogue(self, doc, name, screen):
        """A session "$ tools/run.sh NAME": the screen of a run where what is
        typed after each "=" prompt is echoed, Enter ending that line, so the
        program's own line end after the prompt shows as an empty line."""
        typed = [m.group(2) for m in (re.fullmatch(r"(.*=)(\S.*)", line) for line in screen) if m]
        rc, out = self.program(name, "".join(t + "\r\n" for t in typed + [""]).encode("ascii"))
        got = out.decode("cp866").replace("\r", "").splitlines()
        echoed, left = [], list(typed)
        for line in got:
            if left and line.endswith("="):
                echoed += [line + left.pop(0), ""]
            else:
                echoed.append(line)
        self.check(rc == 0 and echoed == screen, f"{doc}: `tools/run.sh {name}` typed {typed} shows {echoed!r}, "
                   f"the document shows {screen!r}")

    def check_paths(self, doc, text):
        """Every path shown exists after the commands given before it."""
        presets = preset_folders(self.source)
        tops = {entry for entry in os.listdir(self.source) if entry not in ("build", ".git")}
        made = set()  # folders and files under build/ that the document's commands made
        drive = None  # the folder a DOSBox command shows as drive C:
        for line, is_code in document_lines(text):
            if is_code:
                command = re.sub(r"^(\$ |C:\\>)", "", line.strip())
                command = re.sub(r"\s#\s.*$", "", command)
                m = re.search(r"\bmount c (\S+?)'?(\s|$)|^dosbox (\S+)", command)
                drive = (m.group(1) or m.group(3)).rstrip("/") if m else drive
                # What DOS runs: a line typed at its prompt, or given to DOSBox with -c.
                dos = re.findall(r"-c '([^']*)'", command)
                host = re.sub(r"-c '[^']*'", "", command)
                if re.fullmatch(r"[A-Z0-9]+", command.split()[0] if command else ""):
                    dos, host = [command], ""
                dos = " ; ".join(dos)

                def on_drive(name):
                    return drive + "/" + name if drive and "/" not in name else name

                made |= {on_drive(name) for name in commands_make(dos, presets)} | commands_make(host, presets)
                reads = [(name, True) for name in re.findall(r"(?<!\S)<\s*(" + PATH + ")", dos)]
                reads += [(name, False) for name in re.findall(r"(?<!\S)<\s*(?![\w-]+>)(" + PATH + ")", host)]
                for read, in_dos in reads:
                    if "/" in read and read.split("/")[0] in tops:
                        continue  # a file of the source tree: checked as a path below
                    path = on_drive(read) if in_dos else read
                    ok = path in made or (not path.startswith("build/")
                                          and os.path.exists(os.path.join(self.source, path)))
                    self.check(ok, f"{doc}: `{line.strip()}` reads {path}, which no command before it made")
                spans = [command]
            else:
                spans = re.findall(r"`([^`]+)`", line)
                for target in re.findall(r"\]\(([^)\s#]+)(?:#[^)]*)?\)", line):
                    if re.match(r"[a-z]+:", target):
                        continue  # a link off the tree
                    path = os.path.normpath(os.path.join(os.path.dirname(doc), target))
                    self.check(os.path.exists(os.path.join(self.source, path)),
                               f"{doc}: links to {target}, which the source tree does not have")
            for span in spans:
                for path in re.findall(r"(?<![\w./<>$-])(" + PATH + ")", span):
                    top = path.split("/")[0]
                    if "/" not in path or "…" in path:
                        continue
                    if top == "build":
                        folder = "/".join(path.split("/")[:2]).rstrip("/")
                        ok = any(fnmatch_path(m, folder) for m in made)
                        self.check(ok, f"{doc}: shows {path}, in a folder that no command before it made "
                                   f"(made: {sorted(made)})")
                        name = folder.split("/")[1] if "/" in folder else ""
                        made_here = any(fnmatch_path(m, path.rstrip("/")) for m in made if m != folder)
                        if ok and name in self.builds and self.builds[name] and not made_here \
                                and not self.builds[name].startswith(self.scratch):
                            # A file of a build of this check: the build has it.
                            rest = path.split("/", 2)[2] if path.count("/") > 1 else ""
                            self.check(not rest or glob.glob(os.path.join(self.builds[name], placeholders(rest))),
                                       f"{doc}: shows {path}, which the build does not have")
                    elif top in tops:
                        self.check(bool(glob.glob(os.path.join(self.source, placeholders(path)))),
                                   f"{doc}: shows {path}, which the source tree does not have")

    def check_dep_groups(self, doc, text):
        with open(os.path.join(self.source, "tools", "ensure-deps.sh"), encoding="utf-8") as f:
            usage = re.search(r"usage: \$0 \[([\w|]+)\]", f.read())
        groups = set(usage.group(1).split("|")) if usage else set()
        for line, is_code in document_lines(text):
            for m in re.finditer(r"tools/ensure-deps\.sh((?: [\w-]+)*)", line if is_code else ""):
                named = m.group(1).split()
                self.check(named and set(named) <= groups,
                           f"{doc}: `{line.strip()}` names the groups {named}, tools/ensure-deps.sh has {sorted(groups)}")

    def check_first_screen(self, doc, text):
        code = [line for line, is_code in document_lines("\n".join(text.splitlines()[:FIRST_SCREEN])) if is_code]
        names = "|".join(program_names(self.source)) or "(?!)"
        for what, pattern in (("runs a program", rf"tools/run\.sh ({names})(\s|$)"),
                              ("runs the quick tests", r"cmake --workflow --preset default"),
                              ("runs every test", r"^\s*(bash )?tools/test\.sh\b")):
            self.check(any(re.search(pattern, line) for line in code),
                       f"{doc}: no command in the first {FIRST_SCREEN} lines {what}")

    def check_layout(self, doc, text):
        """The table of folders names every top-level folder and each folder
        of tests/ (itself, or each folder in it)."""
        rows = re.search(r"^\| folder \| what \|\n\|[-|]+\|\n((?:\|.*\n?)*)", text, re.M)
        self.check(rows, f"{doc}: no table of folders ('| folder | what |')")
        named = {re.sub(r"/<[\w-]+>.*$", "", p).rstrip("/") for row in (rows.group(1).splitlines() if rows else [])
                 for p in re.findall(r"`([^`]+)`", row.split("|")[1])}  # programs/<name>/: programs/
        r = subprocess.run(["git", "ls-files"], cwd=self.source, capture_output=True, text=True)
        if r.returncode == 0:
            files = r.stdout.splitlines()
        else:  # not a git tree (an unpacked archive): the tree's files, builds and node_modules aside
            files = [os.path.relpath(os.path.join(top, f), self.source)
                     for top, dirs, names in os.walk(self.source)
                     if not dirs.__setitem__(slice(None), [d for d in dirs if d not in (".git", "build", "node_modules")
                                                           and not (top == self.source and d.startswith("build"))])
                     for f in names]
        self.check(files, f"{doc}: no file of the source tree found for the table of folders")
        folders = {os.path.dirname(f) for f in files} - {""}
        folders |= {"/".join(f.split("/")[:i]) for f in folders for i in range(1, f.count("/") + 1)}

        def covered(folder):
            inside = [f for f in folders if f.startswith(folder + "/") and f.count("/") == folder.count("/") + 1]
            return folder in named or bool(inside) and all(covered(f) for f in inside)

        wanted = [f for f in folders if "/" not in f and f != "tests"] + [f for f in folders if f.count("/") == 1
                                                                          and f.startswith("tests/")]
        for folder in sorted(wanted):
            self.check(covered(folder), f"{doc}: the table of folders does not name {folder}/")

    def check_consumer_builds(self, doc, text, cache):
        """Each cmake -S examples -B DIR that the document gives, built as given."""
        code = [re.sub(r"\s#\s.*$", "", line.strip()) for line, is_code in document_lines(text) if is_code]
        for command in code:
            m = re.fullmatch(r"cmake -S examples -B (\S+)(.*)", command)
            if not m:
                continue
            # The documents install into "$HOME/.local": here the installed prefix.
            options = shlex.split(m.group(2).replace("<prefix>", shlex.quote(self.prefix))
                                  .replace('"$HOME/.local"', shlex.quote(self.prefix)))
            key = hashlib.sha1(json.dumps([self.prefix, options]).encode()).hexdigest()[:12]
            folder = os.path.join(cache, key)
            env = dict(self.env)
            if shutil_which("ninja"):
                env.setdefault("CMAKE_GENERATOR", "Ninja")
            if not os.path.exists(os.path.join(folder, "square")):
                r = subprocess.run(["cmake", "-S", os.path.join(self.source, "examples"), "-B", folder] + options,
                                   env=env, capture_output=True, timeout=300)
                if r.returncode == 0:
                    r = subprocess.run(["cmake", "--build", folder], env=env, capture_output=True, timeout=300)
                self.check(r.returncode == 0, f"{doc}: `{command}` fails: {r.stdout[-500:]!r} {r.stderr[-500:]!r}")
                if r.returncode:
                    continue
            self.check_square_location(doc, command, os.path.join(folder, "square"))
        for command in code:  # g++ … $(pkg-config --cflags --libs console_rt) -o square
            m = re.fullmatch(r"(\S+ .*\$\(pkg-config [^)]*\).*)-o (\S+)", command)
            if not m:
                continue
            with tempfile.TemporaryDirectory(prefix="check_docs_pc_") as tmp:
                square = os.path.join(tmp, os.path.basename(m.group(2)))
                env = dict(self.env, PKG_CONFIG_PATH=os.pathsep.join(
                    glob.glob(os.path.join(self.prefix, "lib*", "pkgconfig"))
                    + glob.glob(os.path.join(self.prefix, "lib", "*", "pkgconfig"))))
                r = subprocess.run(["bash", "-c", m.group(1) + "-o " + shlex.quote(square)], cwd=self.source, env=env,
                                   capture_output=True, timeout=300)
                self.check(r.returncode == 0, f"{doc}: `{command}` fails: {r.stderr[-500:]!r}")
                if r.returncode == 0:
                    self.check_square_location(doc, command, square)

    def check_square_location(self, doc, command, square):
        """The example's report leads to a line of examples/square.cpp."""
        out = subprocess.run([square], input=b"abc\r\n", capture_output=True, timeout=60).stdout
        m = LOCATION.search(out.decode("ascii", "replace"))
        where = ""
        if m:
            address = "%x" % (int(m.group(1), 16) * 16 + int(m.group(2), 16) - 1)
            where = self.shell(f"{ADDR2LINE} -e {shlex.quote(square)} {address}").strip()
        self.check(re.search(r"square\.cpp:\d+", where),
                   f"{doc}: the example built by `{command}` reports a location that leads to {where!r}, "
                   "not to a line of examples/square.cpp (no debug information?)")


def wait_asleep(pid, seconds=10):
    """Until a process sleeps in the kernel (it waits for input), or the time
    is up."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{pid}/wchan") as f:
                wchan = f.read().strip()
        except OSError:
            state, wchan = "", ""
        if state == "S" and wchan not in ("", "0"):
            time.sleep(0.05)
            return
        time.sleep(0.02)


def program_names(source):
    """The programs that programs/programs.cmake lists."""
    with open(os.path.join(source, "programs", "programs.cmake"), encoding="utf-8") as f:
        m = re.search(r"^set\(CONSOLE_RT_PROGRAM_ENTRIES ([^)]*)\)", f.read(), re.M)
    return [entry.split(":")[0] for entry in m.group(1).split()] if m else []


def shutil_which(name):
    return any(os.access(os.path.join(d, name), os.X_OK) for d in os.environ.get("PATH", "").split(os.pathsep))


def document_lines(text):
    """(line, in a code block) for every line: fenced blocks, and blocks
    indented by four spaces after an empty line (not a list's lines)."""
    fenced = indented = False
    previous_empty = True
    for line in text.splitlines():
        if line.startswith("```"):
            fenced = not fenced
            previous_empty = False
            continue
        if not fenced:
            if not line.strip():
                previous_empty = True
                yield line, False
                continue
            indented = line.startswith("    ") and (indented or previous_empty)
            previous_empty = False
        yield line, fenced or indented


def preset_folders(source):
    """The build folder of every configure preset, by name."""
    with open(os.path.join(source, "CMakePresets.json"), encoding="utf-8") as f:
        configure = {p["name"]: p for p in json.load(f)["configurePresets"]}

    def folder(name):
        p = configure.get(name, {})
        if "binaryDir" in p:
            return p["binaryDir"].replace("${sourceDir}/", "")
        inherits = p.get("inherits")
        return folder(inherits if isinstance(inherits, str) else inherits[0]) if inherits else None

    return {name: folder(name) for name in configure}


def commands_make(command, presets):
    """The folders and files under build/ that a command line makes."""
    made = set()
    for part in re.split(r"&&|;|\|", command):
        words = part.split()
        while words and (words[0] == "bash" or re.fullmatch(r"\w+=\S*", words[0])):
            words = words[1:]  # bash SCRIPT, VARIABLE=VALUE COMMAND
        if not words:
            continue
        if words[:1] in (["cmake"], ["ctest"]):
            for m in re.finditer(r"--preset[ =](\S+)", part):
                if presets.get(m.group(1)):
                    made.add(presets[m.group(1)])
            m = re.search(r"-B\s*(\S+)", part)
            if m:
                made.add(m.group(1).rstrip("/"))
        elif words[:1] == ["tools/run.sh"]:
            made.add(presets["run"])
        elif words[:1] == ["tools/cross-test.sh"]:
            for name in words[1:] or [n for n in presets if n.startswith("linux-")]:
                made |= {presets[name], presets[name] + ".log"}
        elif words[:1] == ["tools/fuzz.sh"]:
            made.add(presets["fuzz"])
        elif words[:1] == ["mkdir"]:
            made |= {w.rstrip("/") for w in words[1:] if not w.startswith("-")}
        elif words[:1] == ["cp"] and len(words) > 2 and words[-1].endswith("/"):
            made |= {words[-1] + os.path.basename(w) for w in words[1:-1] if not w.startswith("-")}
        for m in re.finditer(r"(?<![<2])>\s*(" + PATH + ")", part):
            made.add(m.group(1))
    return made


def listed_codes(text, section_start, section_end):
    """(codes, ranges) that a section of a document lists: its tags ("101",
    "1–6, 31", "143, 129 (…)"), its table rows, "N when", "N for" and "N
    to M" in its text."""
    m = re.search(section_start + r"(.*?)" + section_end, text, re.S | re.M)
    if not m:
        return set(), []
    body = m.group(1)
    codes, ranges = set(), []
    for tag in re.findall(r"^(?:       |\| )(\d[\d, –]*)(?=\s|\(|\||$)", body, re.M):
        for part in tag.replace(" ", "").strip(",").split(","):
            if "–" in part:
                ranges.append(tuple(int(n) for n in part.split("–")))
            elif part:
                codes.add(int(part))
    codes |= {int(n) for n in re.findall(r"(?<![\d.–])(\d{1,3})\s+(?:when|for|the|a|is)\s", body)}
    ranges += [(int(a), int(b)) for a, b in re.findall(r"(?<![\d.])(\d{1,3})\s+to\s+(\d{1,3})", body)]
    return codes, ranges


def placeholders(path):
    return re.sub(r"<[\w-]+>", "*", path)


def fnmatch_path(made, folder):
    return fnmatch.fnmatch(made, placeholders(folder)) or fnmatch.fnmatch(folder, made)


def line_pattern(line):
    pattern = re.escape(line).replace("SSSS", "[0-9A-F]{4}").replace("OOOO", "[0-9A-F]{4}")
    return re.compile(pattern.replace(re.escape("/…/"), "/(?:.*/)?", 1) if line.startswith("/…/") else pattern)


def sessions_only(source, docs):
    """check_docs.py --sessions SOURCE_DIR DOCUMENT...: the sessions of these
    documents alone, with the builds of CONSOLE_RT_DOCS_BUILD_DIRS."""
    c = Checker(source, None, "", builds=build_dirs())
    try:
        for doc in docs:
            with open(os.path.join(source, doc), encoding="utf-8") as f:
                text = f.read()
            named = c.check_sessions(doc, text.splitlines())
            c.check_line_claims(doc, text, named)
            c.check_paths(doc, text)
    finally:
        c.scratch_dir.cleanup()
    print(f"documents: {c.checks - c.failures} of {c.checks} checks good")
    return min(c.failures, 125)


def build_dirs():
    """CONSOLE_RT_DOCS_BUILD_DIRS="int21=DIR ...": the builds whose sessions run."""
    return dict(item.split("=", 1) for item in os.environ.get("CONSOLE_RT_DOCS_BUILD_DIRS", "").split())


def main(argv):
    if argv[:1] == ["--sessions"] and len(argv) > 2:
        return sessions_only(argv[1], argv[2:])
    if len(argv) < 3:
        sys.exit(__doc__)
    source, build, prefix, pages = argv[0], argv[1], argv[2], argv[3:]
    c = Checker(source, build, prefix)
    cache_dir = None if os.environ.get("CONSOLE_RT_DOCS_BUILDS") else tempfile.TemporaryDirectory(
        prefix="check_docs_builds_")
    try:
        return check_all(c, source, prefix, pages, cache_dir.name if cache_dir else os.environ["CONSOLE_RT_DOCS_BUILDS"])
    finally:
        c.scratch_dir.cleanup()
        if cache_dir:
            cache_dir.cleanup()


def check_all(c, source, prefix, pages, cache):
    samples = {"elapsed": b"3700\r\n\r\n", "circle": b"3\r\n4\r\n5\r\n0\r\n\r\n", "scholarship": b"4.5\r\n\r\n"}

    documents = os.environ.get("CONSOLE_RT_DOCS_DIR", source)  # the documents, when not the tree's own
    for pattern in DOCUMENTS:
        for path in sorted(glob.glob(os.path.join(documents, pattern))):
            doc = os.path.relpath(path, documents)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            c.check(not REPORT.search(text), f"{doc} quotes a location: {REPORT.findall(text)}")
            named = c.check_sessions(doc, text.splitlines(), shows_sessions=doc == "README.md")
            c.check_line_claims(doc, text, named)
            c.check_paths(doc, text)
            c.check_dep_groups(doc, text)
            if doc == "README.md":
                c.check_first_screen(doc, text)
                c.check_layout(doc, text)
                c.check_exit_codes(doc, listed_codes(text, r"^## Exit codes and reports\n", r"^The location leads"))
            if not EMULATOR:
                c.check_consumer_builds(doc, text, cache)

    for page in pages:
        doc = os.path.basename(page).rsplit(".", 1)[0]  # elapsed.1 from elapsed.1.txt
        name = doc.rsplit(".", 1)[0]
        with open(page, encoding="utf-8") as f:
            text = f.read()
        lines = text.splitlines()
        c.check(not REPORT.search(text), f"{doc} quotes a location: {REPORT.findall(text)}")
        c.check_sessions(doc, lines, shows_sessions=name in samples)
        if name in samples:
            c.check_exit_codes(doc, listed_codes(text, r"^EXIT STATUS\n", r"The\s+location\s+tells"), name)
        elif name == "console_rt":
            c.check_exit_codes(doc, listed_codes(text, r"^   Run-time errors\n", r"^   Text streams"), errors_only=True)
        if name in samples and os.access(os.path.join(prefix, "bin", name), os.X_OK):
            c.check_examples(doc, name, lines)
            c.check_prompt_size(doc, name, text, samples[name])

    if prefix:
        c.check_code_table()
    print(f"documents: {c.checks - c.failures} of {c.checks} checks good")
    return min(c.failures, 125)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
