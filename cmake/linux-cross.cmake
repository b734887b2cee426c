# Shared part of the Linux cross toolchain files: Debian's cross compiler
# for CONSOLE_RT_TRIPLET, its libraries under /usr/<triplet>, and qemu-user
# to run what it builds (tests and the programs' cases).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CONSOLE_RT_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CONSOLE_RT_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${CONSOLE_RT_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CONSOLE_RT_QEMU} -L /usr/${CONSOLE_RT_TRIPLET})
