"""The DOS programs in a headless DOSBox against the host build: the same
bytes and exit codes on the programs' own tables, one stable location per
check site that the ELF beside each .COM leads back to the host's source line,
the event vectors installed and restored, and the 64-bit division helpers.

Environment: CONSOLE_RT_DOS_BIN (the DOS build folder: the three programs'
.COM and .ELF files in programs/, the test programs' in tests/) and
CONSOLE_RT_BIN (the host build folder whose programs give the expected
results).
"""

import os
import random
import re
import shutil
import subprocess
import tempfile
import unittest

from cases.all_programs import PROGRAMS
from dosbox import Batch, DosboxError
from harness.reports import parse_report, source_line
from harness.spawn import run
from layer_expected import STDIN as LAYER_STDIN, STDOUT as LAYER_STDOUT, check as check_layer  # tests/layer

DOS_BIN = os.path.abspath(os.environ.get("CONSOLE_RT_DOS_BIN", "") or "/nonexistent")
DOS_PROGRAMS = os.path.join(DOS_BIN, "programs")  # what a user copies: the three programs alone
DOS_FOLDERS = (DOS_PROGRAMS, os.path.join(DOS_BIN, "tests"))
HOST_BIN = os.path.abspath(os.environ.get("CONSOLE_RT_BIN", "") or "/nonexistent")


VECTOR_MODES = {"show": b"s", "restore": b"r", "hooked after": b"t", "break": b"b", "divide": b"d", "overlay": b"o",
                "critical": b"c", "critical read": b"k42\r\n", "critical read, 83": b"K42\r\n",
                "read fails, AX 0": b"z42\r\n",
                "64-bit divide": b"q", "64-bit overflow": b"v", "64-bit remainder overflow": b"V",
                "full disk": b"w", "break returns": b"h", "order": b"g",
                "without the start": b"n", "low handles": b"l"}


def division_pairs():
    edges = [1, 2, 3, 7, 10, 0xFF, 0xFFFF, 0x10000, 0xFFFFFFFF, 0x100000000, 0x100000001,
             0x7FFFFFFFFFFFFFFF, 0x8000000000000000, 0xFFFFFFFFFFFFFFFF, 0x123456789ABCDEF0]
    pairs = [(n, d) for n in edges + [0] for d in edges]
    rng = random.Random(12)
    for _ in range(120):
        n = rng.getrandbits(rng.choice((16, 32, 48, 64)))
        d = rng.getrandbits(rng.choice((8, 24, 33, 40, 64))) or 1
        pairs.append((n, d))
    return [(n, d) for n, d in pairs if (n, d) != (1 << 63, (1 << 64) - 1)]  # the one signed overflow


# (function, destination, source or value, count) on a buffer of 32 letters;
# memcpy only where nothing overlaps.
MOVES = [("memcpy", 0, 16, 8), ("memcpy", 3, 20, 0), ("memmove", 2, 0, 10), ("memmove", 0, 2, 10),
         ("memmove", 5, 5, 4), ("memmove", 1, 0, 31), ("memmove", 0, 1, 31), ("memmove", 30, 29, 2),
         ("memmove", 9, 0, 10), ("memmove", 0, 9, 10), ("memset", 4, ord("z"), 7), ("memset", 0, 0, 0)]
MOVE_KIND = {"memcpy": 0, "memmove": 1, "memset": 2}


def expected_move(function, to, source, n):
    buf = bytearray(b"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF")
    buf[to:to + n] = bytes([source]) * n if function == "memset" else buf[source:source + n]
    return bytes(buf)


def signed(v):
    return v - (1 << 64) if v >> 63 else v


def expected_division(n, d):
    sn, sd = signed(n), signed(d)
    q = abs(sn) // abs(sd) * (1 if (sn < 0) == (sd < 0) else -1)
    r = sn - q * sd
    return "%016X %016X %016X %016X" % (n // d, n % d, q & (1 << 64) - 1, r & (1 << 64) - 1)


_runs = []


def dos_runs():
    """Every case in one DOSBox start, once for all tests (a failed start too):
    {program: [cases]}, vector runs, division run, memory runs, the batch,
    the layer script's run."""
    if not _runs:
        try:
            _runs.append(run_all())
        except AssertionError as e:
            _runs.append(e)
    if isinstance(_runs[0], AssertionError):
        raise _runs[0]
    return _runs[0]


def run_all():
    if not os.path.isdir(DOS_BIN) or not os.path.isdir(HOST_BIN):
        raise AssertionError("set CONSOLE_RT_DOS_BIN and CONSOLE_RT_BIN (the test preset does)")
    batch = Batch(DOS_FOLDERS)
    # The vectors before anything, then after every way out of a run.
    vectors = [("first", batch.add("VECTORS", b"s"))]
    programs = {name: [batch.add(name, data) for data in inputs] for name, (_, inputs) in PROGRAMS.items()}
    for name in ("ELAPSED", "DIVERR"):
        batch.add(name, PROGRAMS[name][1][-1])
        vectors.append((name, batch.add("VECTORS", b"s")))
    for mode, data in VECTOR_MODES.items():
        vectors.append((mode, batch.add("VECTORS", data)))
        vectors.append(("after " + mode, batch.add("VECTORS", b"s")))
    pairs = division_pairs()
    division = batch.add("DIV64", "".join("%016X %016X\r\n" % p for p in pairs).encode())
    memory = {"filled": batch.add("MEMTEST", b"f"), "zeroed": batch.add("MEMTEST", b"z"),
              "moves": batch.add("MEMTEST", b"m" + b"".join(b"%d %d %d %d\r\n" % (MOVE_KIND[f], *m)
                                                             for f, *m in MOVES))}
    layer_script = batch.add("LAYERSCR", LAYER_STDIN)
    batch.run()
    return programs, dict(vectors), (pairs, division), memory, batch, layer_script


def paragraphs_needed(name):
    """The memory the program's start-up asks of its block, in paragraphs."""
    return symbol(name, "__image_paragraphs")


ELAPSED_RUN = b"3700\r\n\r\n"
# A block whose end lies in the last eight bytes of its segment, which the
# loader writes whatever the block's size: RUNIN's guard leaves them out.
FRAME_BLOCK = 0x0FF0
_edge_runs = []


def memory_edge_runs():
    """In a DOSBox start of their own, since on a faulty start-up they wreck
    DOS's memory chain: ELAPSED in a block one paragraph too small, in one
    just big enough and in one of FRAME_BLOCK paragraphs, started as DOSBox
    starts it and as MS-DOS does (RUNIN), and after LOADFIX has taken all but
    about 32 KB of the memory and RUNIN (which reports what LOADFIX drops:
    the exit code) 20 KB of that, leaving more than ELAPSED.COM and less than
    it needs. (key -> case, the batch)."""
    if not _edge_runs:
        try:
            batch = Batch(DOS_FOLDERS, extra=("ELAPSED", "MEMTEST"))
            need = paragraphs_needed("ELAPSED")
            runs = {}
            for how in "DM":
                for size in (need - 1, need, FRAME_BLOCK):
                    runs[how, size] = batch.add("RUNIN", ELAPSED_RUN, "%s %04X ELAPSED" % (how, size))
            # The runner's block is the size asked for.
            runs["probe"] = batch.add("RUNIN", b"p", "D %04X MEMTEST" % paragraphs_needed("MEMTEST"))
            runs["loadfix"] = batch.add("LOADFIX", ELAPSED_RUN, "-600 RUNIN E ELAPSED")
            batch.run()
            _edge_runs.append((runs, batch))
        except AssertionError as e:
            _edge_runs.append(e)
    if isinstance(_edge_runs[0], AssertionError):
        raise _edge_runs[0]
    return _edge_runs[0]


def host_path(relative):
    path = os.path.join(HOST_BIN, relative)
    if not os.access(path, os.X_OK):
        raise AssertionError(f"the host build has no {path}: build the default preset first")
    return path


def dos_file(name):
    """NAME.COM or NAME.ELF in the folder of the build that holds it."""
    paths = [os.path.join(folder, name) for folder in DOS_FOLDERS]
    return next((path for path in paths if os.path.exists(path)), paths[0])


def elf(name):
    return dos_file(name + ".ELF")


def symbol(name, symbol_name):
    out = subprocess.run(["nm", elf(name)], capture_output=True, text=True, check=True).stdout
    return next(int(line.split()[0], 16) for line in out.splitlines() if line.endswith(" " + symbol_name))


def image_base(name):
    """The link address of the image's first byte: locations count from it."""
    return symbol(name, "__image_start")


class DosReport:
    """A DOS report as an address in the ELF, for harness.reports.source_line."""

    def __init__(self, report, base):
        self.linear = base + report.linear


def place(binary, report):
    path, line, _ = source_line(binary, report)
    return os.path.basename(path), line


class SameAsHost(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.programs = dos_runs()[0]
        # In a folder of their own: a frame program creates a file where it runs.
        here = os.getcwd()
        with tempfile.TemporaryDirectory() as folder:
            os.chdir(folder)
            try:
                cls.host = {name: [run(host_path(rel), c.stdin) for c in cls.programs[name]]
                            for name, (rel, _) in PROGRAMS.items()}
            finally:
                os.chdir(here)

    def pairs(self):
        for name, cases in self.programs.items():
            for dos, host in zip(cases, self.host[name]):
                yield name, dos, host

    def test_same_bytes_and_exit_codes(self):
        codes = set()
        for name, dos, host in self.pairs():
            with self.subTest(program=name, stdin=dos.stdin):
                dos_text, dos_report = parse_report(dos.out)
                host_text, host_report = parse_report(host.out)
                self.assertEqual(host_text, dos_text, "dialogue")
                self.assertEqual(host_report is None, dos_report is None, f"report: {dos.out[-40:]!r}")
                self.assertEqual(host.rc, dos.rc, "exit code")
                if dos_report:
                    self.assertEqual(host_report.code, dos_report.code, "reported code")
                codes.add(dos.rc)
        self.assertLessEqual({0, 2, 106, 200, 202, 205, 207}, codes, "the tables reach every ending")

    def test_one_location_per_check_site(self):
        for name in self.programs:
            with self.subTest(program=name):
                sites = {}  # host location -> DOS locations
                for _, dos, host in (p for p in self.pairs() if p[0] == name):
                    (_, h), (_, d) = parse_report(host.out), parse_report(dos.out)
                    if h and d:
                        sites.setdefault(h.location, set()).add(d.location)
                for host_location, found in sites.items():
                    self.assertEqual(1, len(found), f"site {host_location}: {found}")
                    self.assertEqual(0, next(iter(found))[0], f"segment of {found}")
                dos_locations = [next(iter(found)) for found in sites.values()]
                self.assertEqual(len(dos_locations), len(set(dos_locations)), f"sites share: {sites}")

    def test_locations_lead_to_the_host_source_line(self):
        seen = set()
        for name, dos, host in self.pairs():
            (_, h), (_, d) = parse_report(host.out), parse_report(dos.out)
            if not (h and d) or (name, h.location) in seen:
                continue
            seen.add((name, h.location))
            with self.subTest(program=name, report=d):
                want = place(host_path(PROGRAMS[name][0]), h)
                self.assertIsNotNone(want[1], f"host line of {h}")
                self.assertEqual(want, place(elf(name), DosReport(d, image_base(name))))


class EventVectors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.runs = dos_runs()[1]

    def lines(self, key):
        return self.runs[key].out.decode().splitlines()

    def test_installed_during_the_run_and_restored_after_every_ending(self):
        first = self.runs["first"].out
        self.assertRegex(first.decode(), r"^vectors( [0-9A-F]{4}:[0-9A-F]{4}){4}\r\n$")
        for key, case in self.runs.items():
            if key == "first" or key in VECTOR_MODES:
                continue
            with self.subTest(after=key):
                self.assertEqual(first, case.out)
        before, program, during, after = self.lines("restore")
        segment = program.split()[1]
        self.assertEqual(before.split()[1:], first.decode().split()[1:])
        ours = during.split()[1:]
        self.assertEqual([segment] * 4, [v.split(":")[0] for v in ours], during)
        self.assertEqual(4, len(set(ours)), "one entry per vector")
        self.assertEqual(before.split()[1:], after.split()[1:], "the saved vectors put back")
        self.assertEqual(0, self.runs["restore"].rc)

    def test_vectors_set_and_emptied_without_the_start_are_the_systems_again(self):
        # dos_set_vectors starts the layer itself: the system's handlers are
        # saved before ours go in, and put back when the vectors are emptied.
        first = self.lines("first")[0].split()[1:]
        during, after = (line.split()[1:] for line in self.lines("without the start"))
        self.assertNotEqual(first[0], during[0], "INT 0 ours while the vector is set")
        self.assertEqual(first, after)
        self.assertEqual(0, self.runs["without the start"].rc)

    def test_named_files_never_get_handles_3_or_4(self):
        # With AUX and PRN closed DOS gives 3 and 4 first: the layer moves
        # each file up to 5 and gives the low handles back.
        self.assertEqual(["close 3 0", "close 4 0", "create 0", "handle 5", "create 0", "handle 6",
                          "close 0", "close 0", "close 3 again 6", "close 4 again 6"],
                         self.lines("low handles"))

    def test_a_vector_hooked_after_ours_is_left_alone(self):
        # INT 3Fh no longer holds our entry when the run ends, though only
        # its segment differs: it keeps what was put there; the other three
        # get the saved ones back.
        first = self.lines("first")[0].split()[1:]
        hooked, after = (line.split()[1:] for line in self.lines("hooked after"))
        ours = self.lines("restore")[2].split()[1:]
        self.assertEqual((ours[3].split(":")[1], first[3].split(":")[0]), tuple(hooked[3].split(":")[::-1]))
        self.assertEqual(first[:3] + hooked[3:], after)
        self.assertEqual(0, self.runs["hooked after"].rc)

    def test_endings_raised_through_the_vectors(self):
        # mode -> (output before any report, exit code, the line of the report)
        cases = {"break": (b"held", 255, None), "divide": (b"held", 200, "100 / zero_cell"),
                 # the helper's own division traps: no quotient made up
                 "64-bit divide": (b"", 200, "divl"),
                 "overlay": (b"", 208, "int $0x3F"),
                 # 150 + drive not ready, through the stream into io_result,
                 # whether DOS fails the read with its own code or with 83
                 "critical read": (b"", 152, "the read's check"),
                 "critical read, 83": (b"", 152, "the read's check"),
                 # a carry with AX = 0 is still a failure: general failure
                 "read fails, AX 0": (b"", 31, "the read's check"),
                 # the one quotient that does not fit traps as on the host
                 "64-bit overflow": (b"", 200, "divl"),
                 "64-bit remainder overflow": (b"", 200, "divl"),
                 # DOS takes none of the first 128 bytes on a full disk; the
                 # other 127 wait in the buffer and go out at the close
                 "full disk": (b"-" * 127, 101, "the write's check")}
        for mode, (text, rc, line) in cases.items():
            with self.subTest(mode=mode):
                case = self.runs[mode]
                out, report = parse_report(case.out)
                self.assertEqual((text, rc), (out, case.rc), case)
                if line is None:
                    self.assertIsNone(report)
                    continue
                self.assertEqual(rc, report.code)
                _, _, source = source_line(elf("VECTORS"), DosReport(report, image_base("VECTORS")))
                self.assertIn(line, source or "")

    def test_critical_error_fails_the_request_with_150_plus_n(self):
        self.assertEqual(["device 2",           # the vector gets the device error, the high byte dropped
                          "action 3",           # the handler fails the request
                          "read 152",           # 150 + drive not ready (2), the high byte dropped
                          "again 83",           # a record serves one failure only
                          "with 5 152",         # DOS's own code for the read, then
                          "5 alone 5",          # the same code without a record
                          "old function 65535",  # requests below 39h
                          "after success 83"],  # a request that succeeds drops the record
                         self.lines("critical"))
        self.assertEqual(0, self.runs["critical"].rc)


    def test_break_is_ours_while_any_other_vector_is_set(self):
        # Given back last and set first (given back by dos_set_vectors and
        # dos_exit's own, set by dos_set_vectors): no 25h request for INT 0, 24h or
        # 3Fh finds INT 23h anything but ours, so a break that DOS takes
        # during one reaches our handler, which puts the vectors back.
        self.assertEqual(["other vectors set 9", "without our break 0"], self.lines("order"))
        self.assertEqual(0, self.runs["order"].rc)

    def test_a_break_that_returns_resumes_with_every_register_kept(self):
        # An exit hook raises INT 23h during the termination, where the
        # handler returns: the registers, DS, ES, the direction flag and SP
        # are those of before, and the run ends normally; the handler ran
        # with the direction flag clear, though the break came with it set.
        case = self.runs["break returns"]
        self.assertEqual((b"break returned, changed: none\r\nhandler stored ----xxxx----\r\n", 0),
                         (case.out, case.rc))


def assert_machine_as_found(test, batch):
    """After every case, so that no later case can hide the damage of an
    earlier one: the first case to differ is the one that did it."""
    test.assertRegex(batch.before, r"^vectors( [0-9A-F]{4}:[0-9A-F]{4}){4} chain \d+ [0-9A-F]{4}$")
    for case in batch.cases:
        test.assertEqual(batch.before, case.after, case)


class EveryCaseLeavesTheMachineAsFound(unittest.TestCase):
    def test_vectors_and_memory_chain_after_each_case(self):
        assert_machine_as_found(self, dos_runs()[4])


class ShortMemory(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.runs, cls.batch = memory_edge_runs()

    def test_runner_gives_the_block_asked_for(self):
        self.assertEqual(b"block %04X\r\n" % paragraphs_needed("MEMTEST"), self.runs["probe"].out)

    def test_too_small_a_block_is_refused_with_8_and_a_block_just_big_enough_runs(self):
        dialogue = run(host_path("programs/elapsed"), ELAPSED_RUN)
        need = paragraphs_needed("ELAPSED")
        for how in "DM":
            with self.subTest(started_as={"D": "DOSBox", "M": "MS-DOS"}[how]):
                small, exact, frame = (self.runs[how, size] for size in (need - 1, need, FRAME_BLOCK))
                self.assertEqual((b"", 8), (small.out, small.rc), "one paragraph too small")
                self.assertEqual((dialogue.out, 0), (exact.out, exact.rc), "just big enough")
                self.assertEqual((dialogue.out, 0), (frame.out, frame.rc), "the loader's bytes in the guard")

    def test_dos_loads_a_program_in_less_than_it_needs_and_its_start_up_refuses(self):
        # Between LOADFIX's own two lines, RUNIN's: the memory left, more than
        # the file and its prefix and less than the program needs; DOS loaded
        # it and it ended with 8, having written nothing.
        out = self.runs["loadfix"].out
        found = re.fullmatch(rb"600 kb allocated\.\r\nfree ([0-9A-F]{4})\r\n(.*)600 kb freed\.\r\n", out, re.S)
        self.assertIsNotNone(found, out)
        free = int(found[1], 16)
        self.assertLess(os.path.getsize(dos_file("ELAPSED.COM")) + 0x100, free * 16)
        self.assertLess(free, paragraphs_needed("ELAPSED"))
        self.assertEqual(b"exit 8\r\n", found[2])

    def test_memory_chain_and_vectors_as_found_after_each_case(self):
        assert_machine_as_found(self, self.batch)


# The bytes of the script's two long writes: a .COM program holds a buffer of
# 2 KiB, so of the 60000 bytes on standard output the first 2048 are the
# pattern and the rest is the program's memory after the buffer. (File a gets
# the same long write; only its first 10 bytes are read back.)
LAYER_BUFFER = 2048


class LayerScript(unittest.TestCase):
    def test_every_result_as_expected_but_where_dos_answers_otherwise(self):
        # The lines that differ, and why: tests/layer/layer_expected.py.
        case = dos_runs()[5]
        marker = case.out.rfind(b"\r\nresults\r\n")
        self.assertEqual((0, True), (case.rc, marker >= 0), case.out[-200:])
        out, lines = case.out[:marker], case.out[marker + len(b"\r\nresults\r\n"):].decode().splitlines()
        self.assertEqual(len(LAYER_STDOUT), len(out))
        self.assertEqual(LAYER_STDOUT[:7 + LAYER_BUFFER], out[:7 + LAYER_BUFFER])
        check_layer(self, "int21", lines, stdin_file=True)


class DivisionHelpers(unittest.TestCase):
    def test_quotients_and_remainders(self):
        pairs, case = dos_runs()[2]
        got = case.out.decode().splitlines()
        self.assertEqual(len(pairs), len(got), case.out[-200:])
        for (n, d), line in zip(pairs, got):
            with self.subTest(n=hex(n), d=hex(d)):
                self.assertEqual(expected_division(n, d), line)


class BuildFolder(unittest.TestCase):
    def test_programs_folder_holds_the_three_programs_alone(self):
        # What a user copies to run the programs: the test programs are
        # built into a folder of their own.
        programs = {name + ".COM" for name, (host, _) in PROGRAMS.items() if host.startswith("programs/")}
        self.assertEqual(programs, {f for f in os.listdir(DOS_PROGRAMS) if f.upper().endswith(".COM")})


class Harness(unittest.TestCase):
    def test_a_first_case_that_never_ran_fails_the_batch(self):
        # DOS finds no program under a name beyond 8.3; first in its batch,
        # the case must still not read as an exit code 0.
        with tempfile.TemporaryDirectory() as bin_dir:
            shutil.copy(dos_file("ERRLVL.COM"), bin_dir)
            shutil.copy(dos_file("DIV64.COM"), os.path.join(bin_dir, "NOT83NAME.COM"))
            batch = Batch((bin_dir,))
            batch.add("NOT83NAME", b"")
            with self.assertRaisesRegex(DosboxError, "did not run"):
                batch.run()


class Memory(unittest.TestCase):
    def test_start_up_zeroes_what_the_program_before_left(self):
        memory = dos_runs()[3]
        self.assertEqual((b"", 0), (memory["filled"].out, memory["filled"].rc))
        self.assertEqual(b"zero\r\n", memory["zeroed"].out)

    def test_moves(self):
        memory = dos_runs()[3]
        got = memory["moves"].out.split(b"\r\n")
        self.assertEqual(len(MOVES) + 1, len(got), memory["moves"].out)
        for move, line in zip(MOVES, got):
            with self.subTest(move=move):
                self.assertEqual(expected_move(*move), line)


if __name__ == "__main__":
    unittest.main()
