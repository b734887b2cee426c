// A program's dialogue table in C++: its main block's statements in order,
// the checks outside them, and the inputs the fault matrix runs it on. The
// build generates each program's table, dialogue_table.h, from
// programs/<name>/dialogue.json (tests/python/cases/dialogue.py).
#pragma once

#include <string>
#include <vector>

enum class DialogueStep { write, read_line, read_integer, read_real };

struct DialogueStatement {
    DialogueStep step;
    const char* name;
    // A write's possible texts, each as its pieces in code page 866; nullptr
    // stands for a number the program writes.
    std::vector<std::vector<const char*>> texts;
    bool branches; // one check per text: the input picks which
};

// A site outside the statements where a run may end with `code`, having
// written the output of every statement before statement `before`.
struct DialogueCheck {
    const char* name;
    int before;
    int code;
};

struct DialogueInput {
    const char* name;
    std::string bytes;  // every line ends in CR LF
    int code;           // how the fault-free run ends
    int fails_at;       // the statement whose check reports it; -1: none, or an other check
    int fails_at_check; // the other check that reports it; -1: none, or a statement
    int answer;         // which text a branching statement writes
};
