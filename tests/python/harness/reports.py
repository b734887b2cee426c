"""The run-time error line at the end of the output, and the source line
that its location names (addr2line)."""

import os
import re
import shutil
import subprocess
import unittest

from harness.env import ADDR2LINE, TIMEOUT

REPORT_RE = re.compile(rb"Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})!\r\n\Z")


class Report:
    def __init__(self, code, segment, offset):
        self.code, self.segment, self.offset = code, segment, offset

    @property
    def location(self):
        return (self.segment, self.offset)

    @property
    def linear(self):
        return self.segment * 16 + self.offset

    def __repr__(self):
        return f"Runtime error {self.code:03d} at {self.segment:04X}:{self.offset:04X}"


def parse_report(out):
    """(dialogue bytes, Report) when out ends in a well-formed report line,
    else (out, None)."""
    m = REPORT_RE.search(out)
    if not m:
        return out, None
    return out[: m.start()], Report(int(m.group(1)), int(m.group(2), 16), int(m.group(3), 16))


def report_line(code, location):
    seg, off = location
    return b"Runtime error %03d at %04X:%04X!\r\n" % (code, seg, off)


def image_base(binary):
    """Where the linker placed the image: 0 for ELF (locations are file
    addresses), the preferred ImageBase from a PE header."""
    with open(binary, "rb") as f:
        head = f.read(4096)
    if head[:2] != b"MZ":
        return 0
    pe = int.from_bytes(head[0x3C:0x40], "little")
    optional = pe + 24
    if int.from_bytes(head[optional:optional + 2], "little") == 0x20B:  # PE32+
        return int.from_bytes(head[optional + 24:optional + 32], "little")
    return int.from_bytes(head[optional + 28:optional + 32], "little")


def source_line(binary, report):
    """addr2line on the byte before the reported point (inside the call).
    Returns (source path, line number, text of that line)."""
    if shutil.which(ADDR2LINE) is None:
        raise unittest.SkipTest(f"{ADDR2LINE} is not installed")
    r = subprocess.run([ADDR2LINE, "-e", binary, "%x" % (image_base(binary) + report.linear - 1)],
                       capture_output=True, timeout=TIMEOUT, check=True)
    where = r.stdout.decode().strip().split(" (discriminator")[0]
    path, _, line = where.rpartition(":")
    if not line.isdigit() or not os.path.exists(path):
        return where, None, None
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    n = int(line)
    return path, n, lines[n - 1] if 0 < n <= len(lines) else None
