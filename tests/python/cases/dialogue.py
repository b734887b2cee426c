"""Each program's dialogue table, programs/<name>/dialogue.json: its main
block's statements in order, the checks outside them, and the inputs the fault
matrix runs it on. The fault matrix (in-process and on the real binaries), the
program's fuzz target and the program's cases (cases/<name>.py: its texts)
read it; run as a script it writes the C++ header that those built in C++
include (tests/support/dialogue.h declares its types). The programs
themselves, with their DOS names, are listed in programs/programs.cmake.

A statement is a write (its possible texts, UTF-8, written in code page 866;
"{integer}" stands for a number the program writes; "branches": one check per
text, the input picking which) or a read ("integer", "real" or "line"). An
other check is a site outside the statements where a run may end with its
code, having written everything before the statement it names. An input is
its lines (each sent with CR LF), how its fault-free run ends ("code", 0 when
left out), the statement or other check whose check reports that ("fails
at"), the text a branching statement writes ("answer", 0 when left out), and
whether the fault matrix runs it on the real binaries too ("binaries").

    python3 dialogue.py programs/NAME/dialogue.json OUT.h
"""

import json
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
INTEGER = "{integer}"
ENCODING = "cp866"  # what the programs write
READS = ("line", "integer", "real")


def path_of(program):
    return os.path.join(ROOT, "programs", program, "dialogue.json")


# The keys of each level of a table: a key outside these is a fault of the
# table (a misspelt "binaries" would drop an input from the real binaries).
TABLE_KEYS = {"statements", "other checks", "inputs"}
STATEMENT_KEYS = {"name", "write", "read", "branches"}
CHECK_KEYS = {"name", "before", "code"}
INPUT_KEYS = {"name", "lines", "code", "fails at", "answer", "binaries"}


def _keys(path, what, record, known, required=("name",)):
    if not isinstance(record, dict):
        raise ValueError(f"{path}: {what} is not an object")
    unknown = sorted(set(record) - known)
    missing = [k for k in required if k not in record]
    if unknown or missing:
        raise ValueError(f"{path}: {what}: " + "; ".join(
            ([f"unknown keys {unknown} (known: {sorted(known)})"] if unknown else [])
            + ([f"no {missing}"] if missing else [])))


def load(path):
    """The table at path, checked: no key outside the documented ones at any
    level, every name a statement or check refers to exists, every read is of
    a known kind, every answer is a text of each branching statement."""
    with open(path, encoding="utf-8") as f:
        table = json.load(f)
    _keys(path, "the table", table, TABLE_KEYS, ("statements", "inputs"))
    statements = table["statements"]
    checks = table.setdefault("other checks", [])
    if not statements or not table["inputs"]:
        raise ValueError(f"{path}: no statements or no inputs: a test on it would pass on nothing")
    for s in statements:
        _keys(path, f"statement {s.get('name')!r}", s, STATEMENT_KEYS)
        if ("write" in s) == ("read" in s):
            raise ValueError(f"{path}: {s['name']}: a statement writes or reads")
        if "read" in s and (s["read"] not in READS or "branches" in s):
            raise ValueError(f"{path}: {s['name']}: reads one of {READS}, and does not branch")
        if "write" in s and not s["write"]:
            raise ValueError(f"{path}: {s['name']}: writes no text")
    names = [s["name"] for s in statements]
    # An input's answer picks a text of every branching statement.
    answers = min((len(s["write"]) for s in statements if s.get("branches")), default=1)
    for c in checks:
        _keys(path, f"other check {c.get('name')!r}", c, CHECK_KEYS, ("name", "before", "code"))
        if c["before"] not in names:
            raise ValueError(f"{path}: other check {c['name']}: before {c['before']!r}, which is no statement")
        c["before"] = names.index(c["before"])
    check_names = [c["name"] for c in checks]
    for i in table["inputs"]:
        _keys(path, f"input {i.get('name')!r}", i, INPUT_KEYS, ("name", "lines"))
        i.setdefault("code", 0)
        i.setdefault("answer", 0)
        i.setdefault("binaries", False)
        site = i.get("fails at")
        i["statement"] = names.index(site) if site in names else -1
        i["check"] = check_names.index(site) if site in check_names else -1
        if (i["code"] == 0) != (site is None) or (site is not None and i["statement"] == i["check"]):
            raise ValueError(f"{path}: input {i['name']}: a code other than 0 fails at a "
                             "statement or an other check")
        if not isinstance(i["answer"], int) or not 0 <= i["answer"] < answers:
            raise ValueError(f"{path}: input {i['name']}: answer {i['answer']!r}, but a branching "
                             f"statement writes {answers} texts")
    return table


def program(name):
    return load(path_of(name))


def programs():
    """Every program as (name, DOS name), in the order of programs/programs.cmake."""
    with open(os.path.join(ROOT, "programs", "programs.cmake"), encoding="utf-8") as f:
        entries = re.search(r"^set\(CONSOLE_RT_PROGRAM_ENTRIES ([^)]*)\)", f.read(), re.M).group(1)
    return [tuple(entry.split(":")) for entry in entries.split()]


def by_program(table, what):
    """A table with an entry per program, checked: one for each program that
    programs/programs.cmake lists and none for another, so that a program
    added to the list is not left out of a test without a word."""
    listed = [name for name, _ in programs()]
    if sorted(table) != sorted(listed):
        raise LookupError(f"{what}: entries for {sorted(table)}, but programs/programs.cmake lists {listed}")
    return table


def texts(table, statement):
    """The code page 866 texts of a write statement, by its name."""
    (s,) = [s for s in table["statements"] if s["name"] == statement]
    return [t.encode(ENCODING) for t in s["write"]]


def text(table, statement, *numbers):
    """The one text of a write statement, its numbers written in."""
    (t,) = texts(table, statement)
    pieces = t.split(INTEGER.encode())
    if len(pieces) != len(numbers) + 1:
        raise ValueError(f"{statement} writes {len(pieces) - 1} numbers, not {len(numbers)}")
    return b"".join(p + (b"%d" % numbers[k] if k < len(numbers) else b"") for k, p in enumerate(pieces))


def kinds(table):
    """The statements as one letter each: W a write, A a write with one check
    per text, R a read."""
    return "".join("R" if "read" in s else "A" if s.get("branches") else "W"
                   for s in table["statements"])


def data_of(lines):
    return b"".join(line.encode("ascii") + b"\r\n" for line in lines)


def c_string(data):
    """A C++ string literal of the bytes: octal escapes take three digits at
    most, so no byte that follows one can join it."""
    escapes = {0x0D: "\\r", 0x0A: "\\n", 0x22: '\\"', 0x5C: "\\\\", 0x3F: "\\?"}
    return '"' + "".join(escapes.get(b) or (chr(b) if 0x20 <= b < 0x7F else "\\%03o" % b)
                         for b in data) + '"'


def c_text(text):
    """A text as its pieces, nullptr for each number the program writes."""
    items = []
    for k, piece in enumerate(text.split(INTEGER)):
        if k:
            items.append("nullptr")
        if piece:
            items.append(c_string(piece.encode(ENCODING)))
    return "{" + ", ".join(items) + "}"


def header(table, source):
    out = [f"// Generated from {source} by tests/python/cases/dialogue.py; edit that file instead.",
           '#include "tests/support/dialogue.h"', "",
           "const std::vector<DialogueStatement> dialogue_statements = {"]
    for s in table["statements"]:
        name = c_string(s["name"].encode())
        if "read" in s:
            out.append(f"    {{DialogueStep::read_{s['read']}, {name}, {{}}, false}},")
            continue
        out.append(f"    {{DialogueStep::write, {name},")
        out.append("     {")
        for t in s["write"]:
            out.append("         // " + t.replace("\r", "\\r").replace("\n", "\\n"))
            out.append(f"         {c_text(t)},")
        out.append(f"     }},")
        out.append(f"     {'true' if s.get('branches') else 'false'}}},")
    out += ["};", "", "const std::vector<DialogueCheck> dialogue_checks = {"]
    for c in table["other checks"]:
        out.append(f"    {{{c_string(c['name'].encode())}, {c['before']}, {c['code']}}},")
    out += ["};", "", "const std::vector<DialogueInput> dialogue_inputs = {"]
    for i in table["inputs"]:
        out.append(f"    {{{c_string(i['name'].encode())}, {c_string(data_of(i['lines']))}, {i['code']}, "
                   f"{i['statement']}, {i['check']}, {i['answer']}}},")
    out += ["};", ""]
    return "\n".join(out)


def main(argv):
    source, target = argv[1:]
    text = header(load(source), os.path.relpath(source, ROOT))
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)
