"""tests/install/check_docs.py fails when a document no longer says what the
build or the source tree does: README.md, docs/, bench/README.md and the
rendered manual pages, as installed from this build, each changed in one place
that a reader would trust."""

import io
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
import unittest.mock

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

import check_docs
from harness.env import BIN_DIR, EMULATOR, SANITIZE, require_program

CHECK_DOCS = os.path.join(HERE, "check_docs.py")

# (document, text in it, the stale text put there, what the failure names)
STALE = [
    ("README.md", "main.cpp:28\n", "main.cpp:27\n", "main.cpp:27"),
    ("README.md", "Line 28 is the `rt_io_check()`", "Line 28 is the `text_read_ln`", "not text_read_ln"),
    ("README.md", "0x${at#*:} - 1)))", "0x${at#*:})))", "the build names line"),
    ("README.md", "    $ at=$(", "$ at=$(", "README.md"),  # the session no longer recognised
    ("README.md", "Runtime error 106 at SSSS:OOOO!\n", "Runtime error 106 at 0000:1239!\n", "quotes a location"),
    ("elapsed.1.txt", "3599        Прошло 0 часов и 59 минут", "3599        Прошло 0 часов и 58 минут", "'3599'"),
    ("elapsed.1.txt", "k=\n       Прошло 1 часов и 61 минут\n", "K=\n       Прошло 1 часов и 61 минут\n", "prints"),
    ("elapsed.1.txt", "exactly the 23 bytes", "exactly the 24 bytes", "has 23"),
    ("circle.1.txt", "first     second    answer", "first     second    reply", "no table of examples"),
    ("circle.1.txt", "       $ printf", "       % printf", "no session"),
    ("scholarship.1.txt", "3.5         ", "4.0         ", "'4.0'"),
    # The dialogue on the first screen, as the terminal shows it.
    ("README.md", "k=3700\n\n    Прошло 1", "k=3600\n\n    Прошло 1", "tools/run.sh elapsed"),
    ("README.md", "k=3700\n\n    Прошло 1", "k=3700\n    Прошло 1", "tools/run.sh elapsed"),  # the empty line lost
    # A Quick start that builds into build/run/ alone, before examples that
    # run build/default/programs/elapsed; and the quick tests gone from the
    # first screen.
    ("README.md", "tools/ensure-deps.sh tests && cmake --workflow --preset default ",
     "tools/ensure-deps.sh tests ", "shows build/default/programs/elapsed, in a folder"),
    ("README.md", "tools/ensure-deps.sh tests && cmake --workflow --preset default ",
     "tools/ensure-deps.sh tests ", "runs the quick tests"),
    ("README.md", "    tools/test.sh                 # every test\n", "", "runs every test"),
    # A path of the source tree that is not there.
    ("docs/dos.md", "are in `com/`", "are in `dos/com/`", "dos/com/, which the source tree"),
    ("docs/web.md", "`tools/wasm-addr2line.py`", "`tools/wasm_addr2line.py`", "tools/wasm_addr2line.py"),
    # An input file that no command made; a DOS location quoted.
    ("docs/dos.md", "    $ printf '3700\\r\\n\\r\\n' > build/dos-run/IN.TXT\n", "", "reads build/dos-run/IN.TXT"),
    ("docs/dos.md", "Runtime error 106 at 0000:OOOO!", "Runtime error 106 at 0000:0F3C!", "quotes a location"),
    # A package group that the command does not name, or that is not there.
    ("docs/dos.md", "tools/ensure-deps.sh int21 ", "tools/ensure-deps.sh       ", "names the groups []"),
    ("docs/cross.md", "ensure-deps.sh tests cross", "ensure-deps.sh tests qemu", "['tests', 'qemu']"),
    # A folder of the tree that the table of folders does not name.
    ("README.md", "| `fuzz/`, `bench/` |", "| fuzz, `bench/` |", "does not name fuzz/"),
    # An exit code that no program gives, or one that a program gives and the
    # list leaves out.
    ("README.md", "1 to 6 and 31", "2 to 6 and 31", "does not list exit code 1,"),
    ("elapsed.1.txt", "6 when standard output", "7 when standard output", "lists exit code 7,"),
    ("circle.1.txt", "       207    A sum", "       208    A sum", "does not list exit code 207"),
    ("console_rt.3.txt", "       202    stack", "       299    stack", "lists exit code 299,"),
    # A session whose command fails, printing what the document shows.
    ("README.md", "0x${at#*:} - 1)))\n", "0x${at#*:} - 1))); false\n", "exits with 1"),
    # A link to a guide that has moved.
    ("README.md", "](docs/", "](doc/", "links to doc/"),
    # The pkg-config line without its debug information, or with a name
    # that pkg-config does not know.
    ("README.md", "g++ -std=c++20 -O2 -g examples", "g++ -std=c++20 -O2 examples", "pkg-config --cflags"),
    ("README.md", "--libs console_rt) -o build", "--libs console-rt) -o build", "fails"),
    # A consumer build without debug information: its locations lead nowhere.
    ("README.md", " -DCMAKE_BUILD_TYPE=RelWithDebInfo\n", "\n", "no debug information"),
]
DOCUMENTS = ["README.md", "docs/dos.md", "docs/windows.md", "docs/web.md", "docs/cross.md", "docs/tests.md",
             "docs/install.md", "bench/README.md"]


@unittest.skipIf(EMULATOR or SANITIZE, "the install check of this build does this with the build's own tools")
class StaleDocuments(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_program("elapsed")
        if not shutil.which("man"):
            raise unittest.SkipTest("man is not installed")
        cls.tmp = tempfile.mkdtemp(prefix="check_docs_")
        cls.prefix = os.path.join(cls.tmp, "prefix")
        subprocess.run(["cmake", "--install", BIN_DIR, "--prefix", cls.prefix], check=True, capture_output=True)
        cls.env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
        cls.env["CONSOLE_RT_DOCS_BUILDS"] = os.path.join(cls.tmp, "builds")  # each consumer build once
        cls.texts = {}
        for name in DOCUMENTS:
            with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
                cls.texts[name] = f.read()
        for name in ("elapsed.1", "circle.1", "scholarship.1", "console_rt.3"):
            page = os.path.join(SOURCE, "man", name)
            r = subprocess.run(["man", "-P", "cat", "-l", page], env=cls.env, capture_output=True, check=True)
            cls.texts[name + ".txt"] = r.stdout.decode("utf-8")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def check_docs(self, changed=None, old=None, new=None):
        """Runs the documents' check over the documents, one of them changed."""
        folder = tempfile.mkdtemp(dir=self.tmp)
        for name, text in self.texts.items():
            if name == changed:
                self.assertIn(old, text, f"{name} no longer holds the text that this case changes")
                text = text.replace(old, new, 1)
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)
        pages = [os.path.join(folder, name) for name in sorted(self.texts) if name.endswith(".txt")]
        r = subprocess.run([sys.executable, CHECK_DOCS, SOURCE, os.path.abspath(BIN_DIR), self.prefix] + pages,
                           env=dict(self.env, CONSOLE_RT_DOCS_DIR=folder), capture_output=True, timeout=300)
        return r.returncode, r.stdout.decode("utf-8", errors="replace")

    def test_documents_as_they_are_pass(self):
        rc, out = self.check_docs()
        self.assertEqual(rc, 0, out)

    def test_a_stale_document_fails(self):
        for doc, old, new, named in STALE:
            with self.subTest(doc=doc, stale=new):
                rc, out = self.check_docs(doc, old, new)
                self.assertNotEqual(rc, 0, out)
                failures = [line for line in out.splitlines() if line.startswith("FAIL")]
                self.assertTrue(any(named in line for line in failures), out)


class LayoutOutsideGit(unittest.TestCase):
    def test_a_tree_without_git_is_walked(self):
        # An unpacked archive: the folders come from the tree itself.
        with tempfile.TemporaryDirectory(prefix="check_docs_") as tmp:
            for folder in ("named", "unnamed"):
                os.makedirs(os.path.join(tmp, folder))
                open(os.path.join(tmp, folder, "file"), "w").close()
            c = check_docs.Checker(tmp, None, tmp)
            c.scratch_dir.cleanup()
            with unittest.mock.patch("sys.stdout", new_callable=io.StringIO) as out:
                c.check_layout("README.md", "| folder | what |\n|---|---|\n| `named/` | x |\n")
            self.assertEqual(c.failures, 1, out.getvalue())
            self.assertIn("does not name unnamed/", out.getvalue())


class AnotherBuildsFiles(unittest.TestCase):
    def test_a_file_of_another_build_is_looked_for_in_its_folder(self):
        # As in a --sessions run of a platform guide against its build.
        with tempfile.TemporaryDirectory(prefix="check_docs_") as build:
            os.makedirs(os.path.join(build, "programs"))
            open(os.path.join(build, "programs", "ELAPSED.COM"), "w").close()
            c = check_docs.Checker(SOURCE, None, "", builds={"int21": build})
            c.scratch_dir.cleanup()
            text = "    cmake --workflow --preset int21\n\n`build/int21/programs/{}` is the program.\n"
            for name, failures in (("ELAPSED.COM", 0), ("ELAPSE.COM", 1)):
                with self.subTest(name), unittest.mock.patch("sys.stdout", new_callable=io.StringIO) as out:
                    c.failures = 0
                    c.check_paths("docs/dos.md", text.format(name))
                    self.assertEqual(c.failures, failures, out.getvalue())


class FirstScreen(unittest.TestCase):
    def test_a_run_of_a_program_that_is_not_listed_does_not_count(self):
        c = check_docs.Checker(SOURCE, None, "")
        c.scratch_dir.cleanup()
        rest = "    cmake --workflow --preset default\n    tools/test.sh\n"
        for run, failures in (("tools/run.sh elapsed", 0), ("tools/run.sh foo", 1), ("tools/run.sh elapsedx", 1)):
            with self.subTest(run), unittest.mock.patch("sys.stdout", new_callable=io.StringIO) as out:
                c.failures = 0
                c.check_first_screen("README.md", "# x\n\n    " + run + "\n" + rest)
                self.assertEqual(c.failures, failures, out.getvalue())


class PathsWithSpaces(unittest.TestCase):
    def test_a_session_command_keeps_each_path_one_word(self):
        # The build, another build's folder and the prefix each hold a space
        # (a clone in such a folder): the shell must see each as it is.
        with tempfile.TemporaryDirectory(prefix="check docs ") as tmp:
            build, run, prefix = (os.path.join(tmp, name) for name in ("the build", "dos run", "the prefix"))
            c = check_docs.Checker(SOURCE, build, prefix, builds={"dos-run": run})
            c.scratch_dir.cleanup()
            for command, want in [
                ("printf '%s\\n' build/default/programs/elapsed", build + "/programs/elapsed"),
                ("printf '%s\\n' 'mount c build/dos-run'", "mount c " + run),
                ("printf '%s\\n' build/default", build),
                ("printf '%s\\n' build/other/x", "build/other/x"),  # no build of this check
            ]:
                with self.subTest(command):
                    self.assertEqual(want, c.shell(c.session_command(command)).strip())
            # A program of the session is the installed one (behind the emulator, if any).
            self.assertEqual(os.path.join(prefix, "bin", "circle"),
                             shlex.split(c.session_command("circle < in"))[-3])


if __name__ == "__main__":
    unittest.main()
