"""elapsed: its prompt and answer, and the typed numbers with the answer each
gets or the malformed ones."""

from cases import dialogue as tables
from harness.texts import CRLF

TABLE = tables.program("elapsed")
PROMPT = tables.text(TABLE, "prompt")


def answer(hours, minutes):
    return tables.text(TABLE, "answer", hours, minutes)


def dialogue(hours, minutes):
    """Everything a run that reads its number writes: prompt, empty line, answer."""
    return PROMPT + CRLF + answer(hours, minutes)


# typed token -> (hours, minutes)
ANSWERS = [
    ("3700", 1, 61), ("3599", 0, 59), ("3600", 1, 60), ("7199", 1, 119), ("0", 0, 0),
    ("-59", 0, 0), ("-60", 0, -1), ("-3700", -1, -61),
    ("32767", 9, 546), ("-32768", -9, -546),
    # kept in 16 bits
    ("32768", -9, -546), ("40000", -7, -425), ("65535", 0, 0), ("70000", 1, 74),
    ("2147483647", 0, 0), ("-2147483648", 0, 0), ("65536", 0, 0), ("69136", 1, 60),
    # hexadecimal, signs, leading zeros
    ("$E10", 1, 60), ("$e10", 1, 60), ("$ff", 0, 4), ("$FFFFFFFF", 0, 0), ("-$E10", -1, -60),
    ("-$FFFFF1F0", 1, 60), ("$7FFFFFFF", 0, 0), ("$" + "0" * 12 + "E10", 1, 60),
    ("+3700", 1, 61), ("-0", 0, 0), ("0" * 28 + "3700", 1, 61),
]

MALFORMED = ["abc", "12abc", "1e3", "3700x", "$G", "$E1G", "+", "-", "$", "-$", "+-5", "--5",
             "2147483648", "-2147483649", "$100000000", "99999999999", "3,7", "3.7",
             "\x80", "0x10"]
