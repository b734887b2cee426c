"""The dialogue tables' reader (tests/python/cases/dialogue.py) refuses a
table that would make a test pass on less than it says: a key outside the
documented ones at any level (a misspelt "binaries" leaves an input off the
real binaries), an answer that no text of a branching statement has, and a
list of programs with an entry missing."""

import copy
import json
import os
import tempfile
import unittest

from cases import dialogue


def raw(program):
    with open(dialogue.path_of(program), encoding="utf-8") as f:
        return json.load(f)


def statement(table, name):
    (s,) = [s for s in table["statements"] if s["name"] == name]
    return s


# (what, program, change of its table, what the error names); None: the table
# still loads
CHANGES = [
    ("the tables as they are", "scholarship", lambda t: None, None),
    ("the last text of a branching statement", "scholarship",
     lambda t: t["inputs"][0].update(answer=2), None),
    ("a misspelt binaries", "elapsed", lambda t: t["inputs"][0].update(binary=True), "'binary'"),
    ("a key of the table", "elapsed", lambda t: t.update(checks=[]), "'checks'"),
    ("a key of a statement", "scholarship", lambda t: statement(t, "answer").update(branch=True), "'branch'"),
    ("a key of an other check", "circle", lambda t: t["other checks"][0].update(exit=207), "'exit'"),
    ("an input without lines", "elapsed", lambda t: t["inputs"][0].pop("lines"), "'lines'"),
    ("an answer past the texts", "scholarship", lambda t: t["inputs"][0].update(answer=3), "answer 3"),
    ("a negative answer", "scholarship", lambda t: t["inputs"][0].update(answer=-1), "answer -1"),
    ("an answer where nothing branches", "circle", lambda t: t["inputs"][2].update(answer=1), "answer 1"),
    ("a read that branches", "elapsed", lambda t: statement(t, "read k").update(branches=True), "read k"),
    ("a check before no statement", "circle", lambda t: t["other checks"][0].update(before="nosuch"),
     "'nosuch'"),
]


class Tables(unittest.TestCase):
    def test_a_table_with_a_fault_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            for what, program, change, named in CHANGES:
                with self.subTest(what):
                    table = copy.deepcopy(raw(program))
                    change(table)
                    path = os.path.join(tmp, "dialogue.json")
                    with open(path, "w", encoding="utf-8") as f:
                        json.dump(table, f, ensure_ascii=False)
                    if named is None:
                        self.assertTrue(dialogue.load(path)["inputs"])
                        continue
                    with self.assertRaises(ValueError) as raised:
                        dialogue.load(path)
                    self.assertIn(named, str(raised.exception))

    def test_every_listed_program_has_its_entry(self):
        listed = {name: None for name, _ in dialogue.programs()}
        self.assertIs(listed, dialogue.by_program(listed, "all"))
        for table in ({**listed, "no such program": None}, dict(list(listed.items())[1:])):
            with self.subTest(sorted(table)), self.assertRaises(LookupError):
                dialogue.by_program(table, "a table of the programs' cases")


if __name__ == "__main__":
    unittest.main()
