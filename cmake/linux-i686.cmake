# Cross build for i686-linux-gnu, run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CONSOLE_RT_TRIPLET i686-linux-gnu)
set(CONSOLE_RT_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
