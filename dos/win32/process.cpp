// Process start and exit, and where the image begins.
#include <cstdlib>

#include "dos/win32/layer.h"

extern "C" IMAGE_DOS_HEADER __ImageBase; // the image's first byte, set by the linker

namespace {

DWORD WINAPI no_work(void*) {
    return 0;
}

// Wine loads what ending a thread needs (libgcc_s) when the first thread
// ends. Were that the control handler's thread or the one that reads and
// writes pipes, ending as the process ends (after a break), the load would
// race with the process's end, which then now and then fails: exit code 1
// and nothing written, or killed by SIGKILL. A thread that ends at once, at
// the start, has it loaded.
void end_a_thread() {
    HANDLE first = CreateThread(nullptr, 0, no_work, nullptr, 0, nullptr);
    if (first == nullptr) return;
    WaitForSingleObject(first, INFINITE);
    CloseHandle(first);
}

void restore_at_exit() {
    win32_restore_console_code_pages();
}

// Runs before main: the main thread as a real handle (the control handler
// runs in another thread), a first thread's end, the event handlers, the console's code pages,
// which a return from main or exit() puts back too.
__attribute__((constructor)) void start() {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                    &win32_main_thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
    end_a_thread();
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
