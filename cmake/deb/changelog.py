#!/usr/bin/env python3
"""Writes the Debian changelog of the console-rt package from CHANGELOG.md.

Each released version of CHANGELOG.md ("## [X.Y.Z] - YYYY-MM-DD") becomes an
entry, newest first, dated at midnight UTC of its day; its text becomes the
entry's items: a paragraph or a "- " item of its own section becomes a "* "
item, and the items under a "### Heading" become "- " items under a
"* Heading:" item.

Changes under "## [Unreleased]" belong to a snapshot of the source: its
version is the project's followed by "+git" and the UTC date and time of the
source's last change (SOURCE_DATE_EPOCH), as in 1.0.0+git20261226.081837,
which sorts after 1.0.0 and before any later release; its entry comes first,
dated at that time. With no unreleased change the version is the project's.

Usage: changelog.py version CHANGELOG.md PROJECT_VERSION EPOCH
         prints the package's version and the source's time (EPOCH resolved)
       changelog.py changelog CHANGELOG.md PACKAGE MAINTAINER VERSION EPOCH
         prints the changelog of the package of that version
EPOCH is the source's time in seconds since 1970, or "-" for the date of the
newest release (a source tree without its history).
"""
import datetime
import re
import sys
import textwrap

RELEASE = re.compile(r"^## \[(\d+(?:\.\d+)*)\] - (\d{4}-\d{2}-\d{2})$")
UTC = datetime.timezone.utc


def sections(lines):
    """(version or None for the unreleased changes, day, body lines) for each
    section, in the file's order."""
    current = None
    for line in lines:
        if line.startswith("## "):
            if current:
                yield current
            m = RELEASE.match(line)
            if m:
                day = datetime.datetime.strptime(m.group(2), "%Y-%m-%d").replace(tzinfo=UTC)
                current = (m.group(1), day, [])
            else:
                current = (None, None, []) if line.strip() == "## [Unreleased]" else None
        elif current:
            current[2].append(line)
    if current:
        yield current


def unreleased(lines):
    """The body of the unreleased changes if it has any item, else None."""
    body = next((body for version, _, body in sections(lines) if version is None), [])
    return body if any(True for _ in items(body)) else None


def source_time(lines, epoch):
    if epoch != "-":
        return datetime.datetime.fromtimestamp(int(epoch), UTC)
    days = [day for version, day, _ in sections(lines) if version]
    if not days:
        sys.exit("CHANGELOG.md: no released version, and no time of the source given")
    return days[0]


def package_version(lines, project_version, when):
    if unreleased(lines) is None:
        return project_version
    return project_version + when.strftime("+git%Y%m%d.%H%M%S")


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


def entry(package, maintainer, version, when, body):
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
    return out + ["", f" -- {maintainer}  {when.strftime('%a, %d %b %Y %H:%M:%S +0000')}"]


def main():
    usage = ("usage: changelog.py version CHANGELOG.md PROJECT_VERSION EPOCH\n"
             "       changelog.py changelog CHANGELOG.md PACKAGE MAINTAINER VERSION EPOCH")
    args = sys.argv[1:]
    if not (args[:1] == ["version"] and len(args) == 4 or args[:1] == ["changelog"] and len(args) == 6):
        sys.exit(usage)
    with open(args[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    when = source_time(lines, args[-1])
    if args[0] == "version":
        print(package_version(lines, args[2], when), int(when.timestamp()))
        return
    package, maintainer, version = args[2:5]
    out = []
    body = unreleased(lines)
    if body is not None:
        if "+git" not in version:
            sys.exit(f"{args[1]}: changes not yet released, but version {version} is a release")
        out += entry(package, maintainer, version, when, body)
    for release, day, body in sections(lines):
        if release:
            if out:
                out.append("")
            out += entry(package, maintainer, release, day, body)
    if not out:
        sys.exit(f"{args[1]}: no released version")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
