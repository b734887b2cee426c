"""The inputs on which every build's programs and frame programs are run and
compared with the host build's: each program by its DOS name."""

from cases import circle, dialogue, elapsed, scholarship
from harness.texts import CRLF


def typed(text):
    return text.encode("latin-1") + CRLF + CRLF


def circle_inputs():
    yield from (circle.lines(*points) for points, _ in circle.ANSWERS)
    # a negative sum at the second root, then at the first
    yield from (circle.lines(*p) for p in ((0, 0, 181, 3), (182, 0, 3, 4)))
    for position in range(4):
        points = ["3", "4", "5", "0"]
        points[position] = "4x"
        yield circle.lines(*points)


# program -> input bytes of every case
INPUTS = dialogue.by_program({
    "elapsed": [typed(t) for t, _, _ in elapsed.ANSWERS] + [typed(t) for t in elapsed.MALFORMED]
               + [b"", b"\x1a", b"3700", b"3700\r7200\r", b"  \r\n\r\n 3700\r\n\r\n", b"0" * 32 + b"5\r\n"],
    "circle": list(circle_inputs()),
    "scholarship": [typed(t) for t, _ in scholarship.ANSWERS] + [typed(t) for t in scholarship.MALFORMED],
}, "cases/all_programs.py INPUTS")

# DOS name -> (host binary below CONSOLE_RT_BIN, input bytes of every case)
PROGRAMS = {
    **{dos_name: ("programs/" + name, INPUTS[name]) for name, dos_name in dialogue.programs()},
    "DIVERR": ("tests/divide_error", [b"0\r\n", b"7\r\n", b"-3\r\n"]),
    "R6CHECK": ("tests/real6_checked", [b"%d\r\n" % n for n in range(15)] + [b"x\r\n"]),
    "TWOCHK": ("tests/two_checks", [b"1\r\n", b"2\r\n"]),
    "STACKCHK": ("tests/stack_check", [b"0\r\n", b"16000\r\n", b"65024\r\n"]),
    "LONGOUT": ("tests/long_output", [b"40\r\n"]),
    "NAMEDF": ("tests/named_files", [b"NAMED.TXT\r\n"]),
    "WREAL": ("tests/write_real", [b"16\r\n", b"37\r\n"]),
}
