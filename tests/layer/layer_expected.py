"""What every platform layer and the test double answer to the script of layer
calls (layer_script.cpp), one line per call: the same lines for all of them,
but where a system itself answers otherwise. Those lines are listed below,
layer by layer, each with its reason; nothing else may differ. Every
platform's run of the script (the double and POSIX here, Win32 under Wine,
INT 21h in DOSBox, WASI under Node) checks its lines with `check`.

Standard input holds STDIN and standard output receives STDOUT, each a pipe
or a regular file (in DOSBox, which runs no pipes, both files)."""

import os
import subprocess
import tempfile

STDIN = b"abcd" + bytes(range(200))  # two reads, then its end
PATTERN = b"pattern" * (60007 // 7 + 1)
STDOUT = b"pattern" + PATTERN[:60000]  # what the calls write to handle 1

EXPECTED = """\
vectors at the start -> none
vectors set -> divide critical
vectors after dos_init twice -> divide critical
read 0, 4 -> 0 bytes=4 hash=ce3479bd
where in 0 after reading 4 -> 31 pos=-1
read 0, 200 -> 0 bytes=200 hash=2306fb5d
read 0 at its end -> 0 bytes=0 hash=811c9dc5
seek 0 to its start -> 31 pos=-1
write 1 -> 0 written=7
write 1, 60000 -> 0 written=60000
write 1, nothing -> 0 written=0
is 1 a device -> 0 device=0
create a -> 0 handle=5
create b -> 0 handle=6
is a a device -> 0 device=0
write a, 60000 -> 0 written=60000
where in a -> 0 pos=60000
seek a before its start -> 1 pos=-1
where in a now -> 0 pos=60000
seek a to 10 -> 0 pos=10
write a, nothing: cut at 10 -> 0 written=0
end of a after the cut -> 0 pos=10
back 3 from the end -> 0 pos=7
from the end to before its start -> 1 pos=-1
where in a after that -> 0 pos=7
seek a to 5 GiB -> 0 pos=5368709120
on 2 GiB from there -> 0 pos=7516192768
back 7 GiB -> 0 pos=0
where in a after them -> 0 pos=0
seek a to 0 -> 0 pos=0
read a, 20 -> 0 bytes=10 hash=91b2b70e
read a at its end -> 0 bytes=0 hash=811c9dc5
close a -> 0
close a again -> 6
read a closed -> 6 bytes=0 hash=811c9dc5
read a closed, nothing -> 6 bytes=0 hash=811c9dc5
write a closed -> 6 written=0
seek a closed -> 6 pos=-1
open a for reading -> 0 handle=5
write a read-only -> 6 written=0
write a read-only, nothing -> 6 written=0
read a read-only -> 0 bytes=4 hash=808746ea
close it -> 0
open a for writing -> 0 handle=5
read a write-only -> 6 bytes=0 hash=811c9dc5
read a write-only, nothing -> 6 bytes=0 hash=811c9dc5
end of a write-only -> 0 pos=10
append 2 -> 0 written=2
close it -> 0
open a for both -> 0 handle=5
read all of a -> 0 bytes=12 hash=e0a9b9fd
seek past the end -> 0 pos=100
write there -> 0 written=1
end of a -> 0 pos=101
seek a to 0 -> 0 pos=0
read a with its gap -> 0 bytes=101 hash=e8efd2b4
close it -> 0
open a missing file -> 2 handle=0
close b -> 0
open a again: the lowest free handle -> 0 handle=5
close it -> 0
vectors emptied -> none
""".splitlines()

# With standard input a regular file, the lines that differ from a pipe's for
# every layer: it has a position, and a layer that reads ahead of the caller
# still tells where the caller is.
STDIN_FILE = {
    "where in 0 after reading 4": "0 pos=4",
    "seek 0 to its start": "0 pos=0",
}

# Per layer: the call -> its answer there, where that is not the one above.
DIFFERENCES = {
    "fake": {},
    "posix": {},
    "win32": {
        # A pipe has no position: Windows refuses to move one as an invalid
        # function (ERROR_INVALID_FUNCTION, 1); POSIX's ESPIPE has no DOS
        # number and is a general failure (31).
        "where in 0 after reading 4": "1 pos=-1",
        "seek 0 to its start": "1 pos=-1",
        # A handle used against its access mode: Windows checks the access of
        # every request and says access denied (5), as DOS does; POSIX's EBADF
        # is an invalid handle (6).
        "write a read-only": "5 written=0",
        "read a write-only": "5 bytes=0 hash=811c9dc5",
        # A read of nothing is asked of the file (a read of no bytes), so it
        # too is access denied.
        "read a write-only, nothing": "5 bytes=0 hash=811c9dc5",
        # A write of nothing cuts the file at its position; Wine refuses to
        # cut through a handle opened for reading as an invalid function (1).
        # Windows says access denied (5) there; Wine's answer is what can be
        # shown here.
        "write a read-only, nothing": "1 written=0",
    },
    "int21": {
        # DOS positions are 32-bit: the layer refuses one beyond 4 GiB - 1
        # and one before the start (invalid function), where the POSIX layer
        # goes to 5 GiB and from 7 GiB back to 0; the position stays where it
        # was (7).
        "seek a to 5 GiB": "1 pos=-1",
        "back 7 GiB": "1 pos=-1",
        # 7 + 2 GiB is asked of DOS; DOSBox takes a position of 2 GiB or more
        # as a negative one and goes to the end of the file instead (MS-DOS
        # with FAT32: there). The layer sees another position than the one
        # asked, puts the handle back at 7 and refuses the seek (invalid
        # function), so after the three seeks a is still at 7, where the POSIX
        # layer is at 0.
        "on 2 GiB from there": "1 pos=-1",
        "where in a after them": "0 pos=7",
        # DOSBox: the handle that cut the file at 10 still reads bytes past
        # the cut (20 and 20 more) until it is closed; the file has 10 bytes
        # then ("read all of a" after reopening it: 12, with the 2 appended).
        "read a, 20": "0 bytes=20 hash=6b11a02d",
        "read a at its end": "0 bytes=20 hash=066f2259",
        # DOS refuses a write on a handle opened for reading, and a read on
        # one opened for writing, with 5 (access denied); the POSIX layer
        # gives 6.
        "write a read-only": "5 written=0",
        "write a read-only, nothing": "5 written=0",
        "read a write-only": "5 bytes=0 hash=811c9dc5",
        "read a write-only, nothing": "5 bytes=0 hash=811c9dc5",
    },
    "wasi": {},
}


def run(path, stdout_file=False, stdin_file=False):
    """Runs the script binary at `path` in a fresh folder, standard input a
    pipe or a regular file holding STDIN and standard output a pipe or a
    regular file: (exit code, standard output, result lines)."""
    with tempfile.TemporaryDirectory(prefix="layer-") as cwd:
        out_path, in_path = os.path.join(cwd, "stdout"), os.path.join(cwd, "stdin")
        with open(in_path, "wb") as f:
            f.write(STDIN)
        with open(out_path, "w+b") as f, open(in_path, "rb") as i:
            p = subprocess.run([path], cwd=cwd, timeout=60, stderr=subprocess.PIPE,
                               **({"stdin": i} if stdin_file else {"input": STDIN}),
                               stdout=f if stdout_file else subprocess.PIPE)
            f.seek(0)
            out = f.read() if stdout_file else p.stdout
    return p.returncode, out, p.stderr.decode().splitlines()


def check(test, layer, lines, stdin_file=False):
    """Asserts that `lines`, a run's result lines, are EXPECTED but for the
    layer's own DIFFERENCES, each of which still differs. With standard input
    a file (`stdin_file`) its lines are STDIN_FILE's, whatever the layer's
    answer for a pipe."""
    differences = DIFFERENCES[layer]
    calls = [line.split(" -> ")[0] for line in EXPECTED]
    test.assertLessEqual(set(differences) | set(STDIN_FILE), set(calls), "a listed call is gone from the script")
    if stdin_file:
        differences = {k: v for k, v in differences.items() if k not in STDIN_FILE}
        expected = [f"{w} -> {STDIN_FILE[w]}" if w in STDIN_FILE else line
                    for line in EXPECTED for w in [line.split(" -> ")[0]]]
    else:
        expected = EXPECTED
    test.assertEqual(len(expected), len(lines), lines[-3:])
    for want, got in zip(expected, lines):
        what, answer = want.split(" -> ")
        with test.subTest(layer=layer, call=what, stdin_file=stdin_file):
            if what in differences:
                test.assertNotEqual(answer, differences[what], "listed, but no longer differs")
            test.assertEqual(f"{what} -> {differences.get(what, answer)}", got)
