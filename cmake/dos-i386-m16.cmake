# Toolchain for real-mode DOS: clang's -m16 (32-bit code with operand-size
# prefixes, so a 386 or later), freestanding, linked by ld.lld with the
# tiny-model linker script of com/ into .COM programs.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
set(CMAKE_OBJCOPY objcopy CACHE FILEPATH "objcopy for the flat .COM image")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# No predefined macro tells -m16 from -m32, so the build names it.
set(dos_flags "-m16 -march=i386 -ffreestanding -fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables -g -DDOS_INT21_REAL_MODE=1")
set(CMAKE_CXX_FLAGS_INIT "${dos_flags}")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -fuse-ld=lld")

set(CONSOLE_RT_DOS ON CACHE BOOL "Build the 16-bit DOS programs" FORCE)
