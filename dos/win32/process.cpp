// Process start and exit, and where the image begins.
#include <cstdlib>

#include "dos/win32/layer.h"

extern "C" IMAGE_DOS_HEADER __ImageBase; // the image's first byte, set by the linker

namespace {

void restore_at_exit() {
    win32_restore_console_code_pages();
}

// Runs before main: the main thread as a real handle (the control handler
// runs in another thread), the event handlers, the console's code pages,
// which a return from main or exit() puts back too.
__attribute__((constructor)) void start() {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                    &win32_main_thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
    win32_install_event_handlers();
    win32_use_console_code_pages();
    std::atexit(restore_at_exit);
}

} // namespace

void dos_exit(uint8_t code) {
    win32_restore_console_code_pages();
    ExitProcess(code);
}

uintptr_t dos_image_base() {
    return reinterpret_cast<uintptr_t>(&__ImageBase);
}
