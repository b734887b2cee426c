# Toolchain for WebAssembly (WASI preview 1): Debian's clang with wasi-libc
# and the compiler's wasm32 builtins; the C++ library's headers only (nothing
# of it is linked). The programs become NAME.wasm in the build folder, made
# able to wait for input without blocking a browser by wasm-opt --asyncify.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_FLAGS_INIT "-g")
# -O0 at the link: with an optimisation level there, clang runs wasm-opt on
# the linked module itself, which drops the line table and inlines the
# run-time's entries (whose calls must stay calls, for their locations).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-O0 -Wl,-z,stack-size=65536")

set(CONSOLE_RT_WASI ON CACHE BOOL "Build the WebAssembly programs and page" FORCE)
