"""Where the build is and how its binaries run, from the environment that
CTest gives every script: CONSOLE_RT_BIN (the build folder),
CONSOLE_RT_SANITIZE, CONSOLE_RT_EMULATOR, CONSOLE_RT_ADDR2LINE and
CONSOLE_RT_EXE_SUFFIX; and the bound on every run."""

import os
import unittest

TIMEOUT = 20.0  # seconds for one run; generous for the sanitizer build

BIN_DIR = os.environ.get("CONSOLE_RT_BIN", "")
SANITIZE = os.environ.get("CONSOLE_RT_SANITIZE", "0") not in ("", "0", "OFF", "off", "FALSE", "false")

# A cross build's binaries run under an emulator (qemu-user), which the test
# run puts before every binary of the build that a test starts
# (tests/support/emulated/sitecustomize.py); and the target's addr2line.
# Both empty for a native build.
EMULATOR = os.environ.get("CONSOLE_RT_EMULATOR", "").split()
ADDR2LINE = os.environ.get("CONSOLE_RT_ADDR2LINE") or "addr2line"
# A Windows build's binaries end in .exe.
EXE_SUFFIX = os.environ.get("CONSOLE_RT_EXE_SUFFIX", "")


def require_native(what):
    """Skips under an emulator: `what` (a tracer, valgrind, ldd) would see the
    emulator instead of the program."""
    if EMULATOR:
        raise unittest.SkipTest(f"{what} does not see through the emulator {EMULATOR[0]}")


class Timeout(AssertionError):
    pass


def program_path(name):
    return os.path.join(BIN_DIR, "programs", name + EXE_SUFFIX)


def require_program(name):
    """The path of a program binary, or SkipTest when it has not been built."""
    if not BIN_DIR:
        raise unittest.SkipTest("CONSOLE_RT_BIN is not set (point it at a cmake build directory)")
    path = program_path(name)
    if not os.access(path, os.X_OK):
        raise unittest.SkipTest(f"{name} is not built yet: no executable {path}")
    return path
