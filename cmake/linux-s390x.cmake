# Cross build for s390x-linux-gnu, run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CONSOLE_RT_TRIPLET s390x-linux-gnu)
set(CONSOLE_RT_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
