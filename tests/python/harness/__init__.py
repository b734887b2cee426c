"""Helpers for the tests that run real binaries of a build, one module per
concern:

  env         the build folder, sanitizer, emulator and the bound on a run
  texts       CRLF, code page 866, bytes shown in a failure message
  reports     the run-time error line; addr2line on its location
  spawn       one run with its standard streams of every kind; pipe input
              held open or fed in pieces
  waits       whether a process sleeps waiting for input (/proc)
  terminal    the program on a pseudo-terminal
  strace      faults injected into system calls
  assertions  ProgramTest, the base of one program's tests

CTest puts tests/python on PYTHONPATH; by hand:
PYTHONPATH=tests/python CONSOLE_RT_BIN=build/default python3 tests/programs/test_elapsed.py
"""
