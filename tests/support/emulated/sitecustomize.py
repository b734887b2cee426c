"""Loaded by every Python process of a cross build's test run (the tests put
this folder on PYTHONPATH): a binary of the build that a test starts runs
under the emulator named by CONSOLE_RT_EMULATOR (qemu-user), as a native
binary would run on its own. Nothing changes without that variable."""

import os
import subprocess

_EMULATOR = os.environ.get("CONSOLE_RT_EMULATOR", "").split()
_BIN = os.environ.get("CONSOLE_RT_BIN", "")

if _EMULATOR and _BIN:
    _build = os.path.abspath(_BIN) + os.sep
    _popen_init = subprocess.Popen.__init__

    def _emulated_popen_init(self, args, *rest, **kw):
        # A bare name is a command on PATH, even when the working directory
        # lies in the build.
        program = os.fsdecode(args[0]) if isinstance(args, (list, tuple)) and args else ""
        if os.sep in program and os.path.abspath(program).startswith(_build):
            args = _EMULATOR + list(args)
        _popen_init(self, args, *rest, **kw)

    subprocess.Popen.__init__ = _emulated_popen_init
