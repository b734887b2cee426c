#!/usr/bin/env python3
"""Runs a program on a terminal of its own and shows it on this UTF-8 terminal:
what it writes is read as code page 866, what you type is sent as code page
866. The program still sees a terminal (prompts appear before each read, Enter
ends a line, Ctrl-C is the break key, Ctrl-D ends the input), and its exit code
is this script's.

    tools/cp866-term.py build/default/programs/elapsed
"""
import codecs
import os
import pty
import select
import sys
import termios
import tty


def main(argv):
    if not argv:
        sys.exit(__doc__)
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execv(argv[0], argv)
        finally:
            os._exit(127)

    from_program = codecs.getincrementaldecoder("cp866")()
    from_keyboard = codecs.getincrementaldecoder("utf-8")(errors="replace")
    stdin = sys.stdin.fileno()
    saved = termios.tcgetattr(stdin) if os.isatty(stdin) else None
    if saved:
        tty.setraw(stdin)  # the program's own terminal does the echo and line editing
    try:
        watch = [master, stdin]
        while True:
            ready, _, _ = select.select(watch, [], [])
            if master in ready:
                try:
                    data = os.read(master, 4096)
                except OSError:  # the program has ended
                    data = b""
                if not data:
                    break
                os.write(sys.stdout.fileno(), from_program.decode(data).encode("utf-8"))
            if stdin in ready:
                data = os.read(stdin, 1024)
                if not data:
                    watch.remove(stdin)
                    os.write(master, b"\x04")  # the end of our input ends the program's
                    continue
                os.write(master, from_keyboard.decode(data).encode("cp866", errors="replace"))
    finally:
        if saved:
            termios.tcsetattr(stdin, termios.TCSADRAIN, saved)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
