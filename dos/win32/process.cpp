// Process start and exit, the console's code pages, and where the image
// begins.
#include "dos/win32/layer.h"

using namespace dos_win32;

extern "C" IMAGE_DOS_HEADER __ImageBase; // the image's first byte, set by the linker

namespace {

// The pages found at the start, and whether they are to be put back; the
// control handler's thread may put them back.
std::atomic<bool> pages_saved{false};
std::atomic<UINT> original_input{0}, original_output{0};
constexpr UINT run_page = 866;

void use_run_pages() {
    if (pages_saved.load()) return;
    original_input.store(GetConsoleCP());
    original_output.store(GetConsoleOutputCP());
    pages_saved.store(true);
    SetConsoleCP(run_page);
    SetConsoleOutputCP(run_page);
}

DWORD WINAPI no_work(void*) {
    return 0;
}

// Wine loads what ending a thread needs (libgcc_s) when the first thread
// ends. Were that the control handler's thread or one of those that read
// and write pipes, ending as the process ends (after a break), the load would
// race with the process's end, which then now and then fails: exit code 1
// and nothing written, or killed by SIGKILL. A thread that ends at once, at
// the start, has it loaded.
void end_a_thread() {
    HANDLE first = CreateThread(nullptr, 0, no_work, nullptr, 0, nullptr);
    if (first == nullptr) return;
    WaitForSingleObject(first, INFINITE);
    CloseHandle(first);
}

// ExitProcess runs the fiber-local storage callbacks of the thread that
// calls it, after the C run-time's own ends, whatever the way out: a return
// from main, exit(), _exit(), abort() and so an uncaught C++ exception or
// std::terminate (the tests show each under Wine; Windows' process shutdown
// does the same). The code pages go back there. Only TerminateProcess (a
// kill) passes it by. (The image's TLS callbacks, the other such hook, are
// not called at the end under Wine.)
void WINAPI on_main_thread_end(void*) {
    restore_console_code_pages();
}

void restore_at_end() {
    const DWORD slot = FlsAlloc(on_main_thread_end);
    if (slot != FLS_OUT_OF_INDEXES) FlsSetValue(slot, &main_thread);
}

} // namespace

// The main thread as a real handle (the control handler runs in another
// thread), a first thread's end, the event handlers, the console's code
// pages, and their restore at the end.
void dos_init() {
    static bool started = false;
    if (started) return;
    started = true;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    end_a_thread();
    install_event_handlers();
    use_console_code_pages();
    restore_at_end();
}

void dos_win32::use_console_code_pages() {
    HANDLE in, out;
    if ((handle_of(0, in) && is_console(in)) || (handle_of(1, out) && is_console(out)))
        use_run_pages();
}

void dos_win32::opened(HANDLE w) {
    if (GetFileType(w) == FILE_TYPE_CHAR && is_console(w)) use_run_pages();
}

void dos_win32::restore_console_code_pages() {
    if (!pages_saved.exchange(false)) return;
    if (GetConsoleCP() == run_page) SetConsoleCP(original_input.load());
    if (GetConsoleOutputCP() == run_page) SetConsoleOutputCP(original_output.load());
}

void dos_exit(uint8_t code) {
    restore_console_code_pages();
    ExitProcess(code);
}

uintptr_t dos_image_base() {
    return reinterpret_cast<uintptr_t>(&__ImageBase);
}
