#!/usr/bin/env python3
"""Runs a program on a terminal of its own and shows it on this UTF-8 terminal:
what it writes is read as code page 866, what you type is sent as code page
866. The program still sees a terminal: prompts appear before each read, Enter
ends a line, Ctrl-C is the break key, Ctrl-D ends the input, Ctrl-Z suspends
the program and this script until `fg`, and Ctrl-V Ctrl-Z types the byte 1Ah.

This script ends as the program ended: with its exit code, or by the signal
that killed it. SIGTERM, SIGHUP and SIGINT sent to this script go on to the
program, also while the job is stopped (`kill %1` ends it); a closed terminal
ends it by SIGHUP. The end of this script's input (a file or a pipe) is the
end of the program's, after a last line without its line end.

usage: tools/cp866-term.py PROGRAM [ARGUMENT...]
"""
import codecs
import errno
import os
import pty
import resource
import select
import signal
import sys
import termios
import tty

PASSED_ON = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)


class Session:
    """The program on its pseudo-terminal and this script's own terminal."""

    def __init__(self, pid, master):
        self.pid, self.master = pid, master
        self.stdin, self.stdout = sys.stdin.fileno(), sys.stdout.fileno()
        self.saved = termios.tcgetattr(self.stdin) if os.isatty(self.stdin) else None
        self.literal_next = False  # the program's terminal takes the next byte as it is
        self.output_lost = False
        self.is_raw = False
        self.ending = False  # SIGTERM or SIGHUP has been passed on
        self.line_open = False  # bytes sent since the last line end
        self.from_program = codecs.getincrementaldecoder("cp866")()
        self.from_keyboard = codecs.getincrementaldecoder("utf-8")(errors="replace")

    def raw(self):
        if self.saved:
            # The program's own terminal does the echo and line editing. What
            # was typed ahead stays for the program.
            try:
                tty.setraw(self.stdin, termios.TCSADRAIN)
            except termios.error:  # the terminal has hung up
                return
            self.is_raw = True

    def restore(self):
        if self.is_raw:
            self.is_raw = False
            try:
                termios.tcsetattr(self.stdin, termios.TCSADRAIN, self.saved)
            except termios.error:  # the terminal has hung up: nothing to restore
                pass

    def suspend(self, *_):
        """Stops the program and then this script's job, as Ctrl-Z on a terminal
        does, and takes the terminal again once the job is continued. The
        program's process group has no parent in its session (it leads a session
        of its own), so the system drops a SIGTSTP sent to it: it gets SIGSTOP.
        A SIGTERM or SIGHUP that continues the stopped job in the background
        (`kill %1`, a shell that exits) has been passed on by the time killpg
        returns: the program goes on to end, and this script leaves the
        terminal alone until it has input to read."""
        self.restore()
        os.kill(self.pid, signal.SIGSTOP)
        previous = signal.signal(signal.SIGTSTP, signal.SIG_DFL)
        os.killpg(os.getpgrp(), signal.SIGTSTP)  # stops here until fg, bg or a kill
        signal.signal(signal.SIGTSTP, previous)
        if not self.ending or self.foreground():
            self.raw()  # in the background this stops the job again, until fg
        os.kill(self.pid, signal.SIGCONT)

    def foreground(self):
        try:
            return os.tcgetpgrp(self.stdin) == os.getpgrp()
        except OSError:
            return False

    def echo(self):
        """Shows what the program's terminal answers to what we have just sent."""
        while select.select([self.master], [], [], 0.05)[0]:
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            if not data:
                return
            self.show(self.from_program.decode(data).encode("utf-8"))

    def pass_on(self, signum, _frame):
        os.kill(self.pid, signum)
        self.ending = self.ending or signum != signal.SIGINT

    def show(self, data):
        if self.output_lost:
            return
        try:
            write_all(self.stdout, data)
        except OSError:  # our terminal has gone: keep draining the program
            self.output_lost = True

    def send(self, data):
        """Writes typed bytes to the program's terminal; a suspend key that the
        program's terminal would act on stops the job after it has been sent, so
        that the terminal echoes it and drops the half-typed line as it does."""
        start = 0
        for i, byte in enumerate(data):
            susp, lnext = self.keys() if self.saved else (None, None)
            if self.literal_next:
                self.literal_next = False
            elif byte == susp:
                write_all(self.master, data[start : i + 1])
                start = i + 1
                self.echo()
                self.suspend()
            elif byte == lnext:
                self.literal_next = True
        write_all(self.master, data[start:])
        if data:
            self.line_open = data[-1:] not in (b"\r", b"\n", b"\x04")

    def keys(self):
        """The program's terminal's suspend and literal-next bytes, None where off."""
        _, _, _, lflag, _, _, cc = termios.tcgetattr(self.master)

        def key(index, on):
            value = cc[index]
            value = value[0] if isinstance(value, bytes) else value
            return value if on and value != 0 else None

        canonical = lflag & termios.ICANON and lflag & termios.IEXTEN
        return key(termios.VSUSP, lflag & termios.ISIG), key(termios.VLNEXT, canonical)

    def run(self):
        watch = [self.master, self.stdin]
        while True:
            ready, _, _ = select.select(watch, [], [])
            if self.master in ready:
                try:
                    data = os.read(self.master, 4096)
                except OSError:  # the program has ended
                    data = b""
                if not data:
                    return
                self.show(self.from_program.decode(data).encode("utf-8"))
            if self.stdin in ready:
                if self.saved and not self.is_raw:
                    self.raw()  # left after a kill while stopped: in the background, stops until fg
                try:
                    data = os.read(self.stdin, 1024)
                except OSError as e:  # our terminal has hung up
                    if e.errno not in (errno.EIO, errno.ENXIO):
                        raise
                    data = b""
                if not data:
                    # The end of our input ends the program's; a line without
                    # its end is sent first, as a terminal's Ctrl-D does.
                    watch.remove(self.stdin)
                    canonical = termios.tcgetattr(self.master)[3] & termios.ICANON
                    write_all(self.master, b"\x04\x04" if self.line_open and canonical else b"\x04")
                    continue
                self.send(self.from_keyboard.decode(data).encode("cp866", errors="replace"))


def write_all(fd, data):
    """Writes all of data, also when a signal cuts a write short or the file is
    non-blocking."""
    while data:
        try:
            data = data[os.write(fd, data) :]
        except BlockingIOError:
            select.select([], [fd], [])


def end_as(status):
    """Ends this script as the program ended: its exit code, or death by its
    signal (without a core file of our own; 128 + n should the signal not end
    us)."""
    if os.WIFEXITED(status):
        return os.WEXITSTATUS(status)
    signum = os.WTERMSIG(status)
    sys.stdout.flush()
    resource.setrlimit(resource.RLIMIT_CORE, (0, resource.getrlimit(resource.RLIMIT_CORE)[1]))
    signal.signal(signum, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [signum])
    os.kill(os.getpid(), signum)
    return 128 + signum


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        sys.stderr.write("usage: " + __doc__.split("usage: ")[1])
        return 2
    pid, master = pty.fork()
    if pid == 0:
        for signum in (signal.SIGPIPE, signal.SIGXFSZ):  # Python ignores these
            signal.signal(signum, signal.SIG_DFL)
        try:
            os.execv(argv[0], argv)
        except OSError as e:
            os.write(2, f"{argv[0]}: {e.strerror}\r\n".encode())
        finally:
            os._exit(127)

    session = Session(pid, master)
    for signum in PASSED_ON:
        signal.signal(signum, session.pass_on)
    if session.saved:
        signal.signal(signal.SIGTSTP, session.suspend)
    session.raw()
    try:
        session.run()
    finally:
        session.restore()
    _, status = os.waitpid(pid, 0)
    return end_as(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
