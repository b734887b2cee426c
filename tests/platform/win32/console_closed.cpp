// Writes a line, then gets the event of its console being closed (from a
// thread of its own, as the system sends it) while it waits for a line typed
// on the console.
#include <windows.h>

#include "rt/frame.h"
#include "rt/text_stream.h"

int main() {
    rt_start();
    text_write_int(ConsoleOut, 42, 0);
    text_write_ln(ConsoleOut);
    rt_io_check();
    // The routine through which the system hands a console event to a process.
    auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "CtrlRoutine")));
    if (routine == nullptr) return 3;
    CreateThread(nullptr, 0, routine, reinterpret_cast<void*>(uintptr_t{CTRL_CLOSE_EVENT}), 0,
                 nullptr);
    text_read_ln(ConsoleIn);
    rt_io_check();
    rt_halt(0);
}
