# Cross build for arm-linux-gnueabihf, run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CONSOLE_RT_TRIPLET arm-linux-gnueabihf)
set(CONSOLE_RT_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
