"""Whether a process waits for input: the system call it sleeps in and the
reads it has completed, from /proc; what a pipe still holds."""

import fcntl
import os
import platform
import struct
import subprocess
import termios
import time

from harness.env import EMULATOR, TIMEOUT, Timeout

# System calls by number on the machines whose numbers are known here.
SYSCALLS = {
    "x86_64": {"read": 0, "write": 1, "poll": 7, "select": 23, "pselect6": 270, "ppoll": 271},
    "aarch64": {"read": 63, "write": 64, "pselect6": 72, "ppoll": 73},
}.get(platform.machine())
# The polls that may come before a read or a write.
POLLS = ("poll", "select", "pselect6", "ppoll")
_STANDARD_FD = {"read": 0, "write": 1}


def read_syscalls(pid):
    """How many read system calls the process has completed; None when
    /proc does not tell."""
    try:
        with open(f"/proc/{pid}/io") as f:
            for line in f:
                if line.startswith("syscr:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def _asleep(pid):
    """Whether the process is in an interruptible sleep (state S)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "S"
    except (OSError, IndexError):
        return False


def sleeping_in(pid):
    """(number, first argument) of the system call the process sleeps in;
    None while it runs or may run at once, or sleeps outside a system call;
    True when it sleeps and /proc does not tell in what."""
    before = _asleep(pid)
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
    except OSError:
        fields = []
    if fields:
        # The kernel names the call of a task that is off the processor, and
        # that is also a task preempted inside the call, a read that has
        # already taken its bytes (and been counted) on its way back: only a
        # task asleep before and after the look waits in it.
        if not fields[0].isdigit() or not before or not _asleep(pid):
            return None
        return (int(fields[0]), int(fields[1], 16))
    # Not readable here: the state is all there is to go by.
    return True if _asleep(pid) else None


def blocked_in(pid, calls):
    """Whether the process sleeps in one of the named system calls; a read
    counts only of standard input, a write only to standard output."""
    call = sleeping_in(pid)
    if call is None or call is True or SYSCALLS is None:
        return call is not None
    nr, fd = call
    return any(SYSCALLS.get(name) == nr and _STANDARD_FD.get(name, fd) == fd for name in calls)


def blocked_in_read(pid):
    """Whether the process sleeps in a read of standard input, or in a poll
    (the one before such a read, or before a write that cannot go on)."""
    return blocked_in(pid, ("read",) + POLLS)


def wait_blocked_in_read(pid, min_reads=0, timeout=TIMEOUT):
    """Waits until the process sleeps waiting for input having completed at
    least min_reads read calls before. Returns the completed count: the
    sleeping read, if it is one, is the next."""
    deadline = time.monotonic() + timeout
    if min_reads and read_syscalls(pid) is None:
        time.sleep(0.3)  # no count to go by: give the earlier read time to return
    while time.monotonic() < deadline:
        # The count before and after the look: a read seen sleeping is then
        # none of those counted, and it cannot have returned as we looked.
        n = read_syscalls(pid)
        if (n is None or n >= min_reads) and blocked_in_read(pid) and read_syscalls(pid) == n:
            return n or 0
        time.sleep(0.005)
    raise Timeout(f"process {pid} did not come to wait in a read of standard input")


def pipe_holds(fd):
    """How many bytes wait in the pipe of which fd is either end."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


# Wine runs a program in processes of its own, behind the starter script, and
# where they wait cannot be read from /proc. There a program that has taken
# all of its input and has not ended within OPAQUE_SETTLE seconds counts as
# waiting (one that ends costs nothing: it is seen ending at once).
OPAQUE_EMULATOR = bool(EMULATOR) and os.path.basename(EMULATOR[0]).startswith("wine")
OPAQUE_SETTLE = 3.0


def wait_taken(proc, fd, timeout=TIMEOUT):
    """Waits until the process has ended, or has taken all that its input pipe
    (fd, our end) holds and sleeps waiting for more. Returns True when it
    waits."""
    deadline = time.monotonic() + timeout
    if OPAQUE_EMULATOR:
        while proc.poll() is None and pipe_holds(fd) and time.monotonic() < deadline:
            time.sleep(0.005)
        try:
            proc.wait(timeout=OPAQUE_SETTLE)
        except subprocess.TimeoutExpired:
            return True
        return False
    while proc.poll() is None:
        # The pipe found empty first: nothing comes into it after that, so a
        # read or poll seen sleeping then waits for good.
        if pipe_holds(fd) == 0 and blocked_in_read(proc.pid):
            return True
        if time.monotonic() > deadline:
            raise Timeout(f"{proc.args} neither ended nor came to wait for more input")
        time.sleep(0.005)
    return False
