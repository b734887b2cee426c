# Cross build for aarch64-linux-gnu, run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CONSOLE_RT_TRIPLET aarch64-linux-gnu)
set(CONSOLE_RT_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
