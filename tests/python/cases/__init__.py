"""The cases of each program, as data that every platform's run reads: one
module per program (its texts and the inputs with what each gets), and
all_programs, the inputs that every build runs against the host's."""
