#!/usr/bin/env python3
"""Writes the Debian changelog of the console-rt package from CHANGELOG.md.

Each released version of CHANGELOG.md ("## [X.Y.Z] - YYYY-MM-DD") becomes an
entry, newest first, dated at midnight UTC of its day; its text becomes the
entry's items: a paragraph or a "- " item of its own section becomes a "* "
item, and the items under a "### Heading" become "- " items under a
"* Heading:" item. Unreleased changes are left out: they belong to no version
yet.

Usage: changelog.py CHANGELOG.md PACKAGE MAINTAINER >changelog
"""
import datetime
import re
import sys
import textwrap

RELEASE = re.compile(r"^## \[(\d+(?:\.\d+)*)\] - (\d{4}-\d{2}-\d{2})$")


def releases(lines):
    """(version, date, body lines) for each released section."""
    current = None
    for line in lines:
        if line.startswith("## "):
            if current:
                yield current
            m = RELEASE.match(line)
            current = (m.group(1), m.group(2), []) if m else None
        elif current:
            current[2].append(line)
    if current:
        yield current


def items(body):
    """(heading or None, text) for each paragraph or list item of a body."""
    heading, text = None, []
    for line in body + [""]:
        if line.startswith("### ") or line.startswith("- ") or not line.strip():
            if text:
                yield heading, " ".join(text)
                text = []
            if line.startswith("### "):
                heading = line[4:].strip()
            elif line.startswith("- "):
                text = [line[2:].strip()]
        else:
            text.append(line.strip())


def wrap(text, first, rest):
    return textwrap.wrap(text, 79, initial_indent=first, subsequent_indent=rest,
                         break_on_hyphens=False, break_long_words=False)


def entry(package, maintainer, version, date, body):
    out = [f"{package} ({version}) unstable; urgency=medium", ""]
    heading = None
    for under, text in items(body):
        if under != heading and under is not None:
            out += wrap(under + ":", "  * ", "    ")
        heading = under
        if under is None:
            out += wrap(text, "  * ", "    ")
        else:
            out += wrap(text, "    - ", "      ")
    day = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
    return out + ["", f" -- {maintainer}  {day.strftime('%a, %d %b %Y %H:%M:%S +0000')}"]


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: changelog.py CHANGELOG.md PACKAGE MAINTAINER >changelog")
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    out = []
    for version, date, body in releases(lines):
        if out:
            out.append("")
        out += entry(sys.argv[2], sys.argv[3], version, date, body)
    if not out:
        sys.exit(f"{sys.argv[1]}: no released version")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
