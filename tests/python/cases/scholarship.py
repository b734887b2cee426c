"""scholarship: its prompt and answers, and the typed marks with the answer
each gets or the malformed ones."""

from cases import dialogue as tables
from harness.texts import CRLF

TABLE = tables.program("scholarship")
PROMPT = tables.text(TABLE, "prompt")
HIGH, ORDINARY, NONE = tables.texts(TABLE, "answer")


def dialogue(answer):
    return PROMPT + CRLF + answer


# typed -> answer
ANSWERS = [
    # the increased one: 4.5 and up
    ("4.5", HIGH), (".45E1", HIGH), ("45e-1", HIGH), ("0.45E1", HIGH), ("4.5e0", HIGH), ("+4.5", HIGH),
    ("4.50", HIGH), ("5", HIGH), ("5.", HIGH), ("1E10", HIGH), ("1E$A", HIGH), ("1e+10", HIGH),
    ("1E38", HIGH), ("10E37", HIGH), ("0.1E39", HIGH), ("1" + "0" * 38, HIGH), ("1.7014118346E38", HIGH),
    ("4.499999999999", HIGH),                 # rounds to 4.5 exactly
    ("4.5" + "0" * 16, HIGH), ("4.5" + "0" * 17, HIGH), ("4.5000000001", HIGH),
    ("0" * 61 + "4.5", HIGH),                 # 64 bytes
    # the ordinary one: 4.0 up to below 4.5
    ("4.49999999999", ORDINARY), ("4.4999999999", ORDINARY), ("4.4", ORDINARY), ("4", ORDINARY),
    ("4.", ORDINARY), ("4.0", ORDINARY), ("+4", ORDINARY), ("40e-1", ORDINARY),
    ("3.999999999999", ORDINARY),             # rounds to 4 exactly
    ("4.000000000001", ORDINARY),
    # none: below 4.0, zero and every negative value
    ("3.99999999999", NONE), ("3.5", NONE), ("0", NONE), ("-0", NONE), ("-0.0", NONE), (".5", NONE),
    (".", NONE), ("+.", NONE), ("-.", NONE), (".E5", NONE), ("0E38", NONE), ("0.0E39", NONE),
    ("1E-38", NONE), ("1E-39", NONE), ("2.9E-39", NONE), ("1E-63", NONE), ("1E-$3F", NONE),
    ("0.00000000001E-63", NONE), ("-4.5", NONE), ("-5", NONE), ("-1E38", NONE), ("-4.499999999999", NONE),
]

MALFORMED = ["4,5", "4.5abc", "abc", "1E39", "1.8E38", "-", "+", "1E64", "1E-64", "1E", "1E+", "1E$", "E5",
             "--1", "+-1", "0E39", "2E38", "1.70141183461E38", "2" + "0" * 38, "4." + "0" * 38,
             "4.5" + "0" * 37, "1e5.0", "1D5", "1Ex", "1E5x", "0.000000000001E-63", "$10", "1E$3F", "4.5.",
             "4..5", "4.5e", "\x80", "4.5-", "$4"]
