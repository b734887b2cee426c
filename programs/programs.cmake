# The programs, each as NAME:DOSNAME. Its main block is programs/NAME/main.cpp,
# its dialogue table programs/NAME/dialogue.json (tests/python/cases/dialogue.py),
# its manual page man/NAME.1; DOSNAME is its 8.3 name in the DOS build.
# Every build, test and installation rule that handles the programs reads
# CONSOLE_RT_PROGRAMS (the names) and CONSOLE_RT_DOS_NAME_<NAME> from here.
set(CONSOLE_RT_PROGRAM_ENTRIES elapsed:ELAPSED circle:CIRCLE scholarship:SCHOLAR)

set(CONSOLE_RT_PROGRAMS)
foreach(entry ${CONSOLE_RT_PROGRAM_ENTRIES})
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 name)
  list(GET entry 1 dos_name)
  list(APPEND CONSOLE_RT_PROGRAMS ${name})
  set(CONSOLE_RT_DOS_NAME_${name} ${dos_name})
endforeach()
