"""circle: its headings, prompts and answers, and the points with the answer
each gets."""

from cases import dialogue as tables
from harness.texts import CRLF

TABLE = tables.program("circle")
FIRST = tables.text(TABLE, "first heading")
SECOND = tables.text(TABLE, "second heading")
SAME, NOT_SAME = tables.texts(TABLE, "answer")

# Everything before the answer: both headings, the four prompts, the empty line.
QUESTIONS = FIRST + b"x1=y1=" + SECOND + b"x2=y2=" + CRLF


def lines(*numbers):
    """The four coordinates as typed lines, then the Enter of the final wait."""
    return b"".join(str(n).encode() + CRLF for n in numbers) + CRLF


# (x1, y1, x2, y2) -> on one circle?
ANSWERS = [
    ((3, 4, 5, 0), True), ((-3, 4, 4, 3), True), ((1, 1, 1, 2), False), ((0, 0, 0, 0), True),
    ((1, 0, 0, -1), True), ((5, 0, 5, 1), False), ((0, 0, 1, 0), False),
    ((181, 2, 2, 181), True), ((181, 2, 181, 1), False), ((181, 0, 0, -181), True),  # largest sums
    ((128, 127, 127, 128), True),
    # sums that wrap and stay non-negative
    ((256, 0, 0, 0), True), ((182, 182, 26, 6), True), ((300, 0, 0, 300), True),
    ((300, 0, 0, 0), False), ((-32768, 0, 0, 0), True), ((-32768, 256, 512, 0), True),
    # coordinates kept in 16 bits
    ((65539, 4, 5, 0), True), ((3, 65540, 65536, 5), True), ((-65533, 4, 5, 0), True),
    (("$3", "+4", "-5", "-0"), True), (("$B5", "$2", "$2", "0181"), True),
]
