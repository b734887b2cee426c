/*
 * Brings a program to its running state: records the stack top, clears the console streams,
 * installs the event handlers, then opens both streams.
 */
#include "rt/frame.h"
#include "rt/frame_internal.h"
#include "rt/text_stream.h"

DosVectors rt_saved_vectors{};
// While this is 0, rt_stack_check assumes 0xFFFF instead of measuring.
uintptr_t rt_stack_top = 0;
RtPhase rt_phase = rt_phase_running;

namespace {

template <class T>
void zero(T& object) {
    auto* p = reinterpret_cast<volatile uint8_t*>(&object);
    for (unsigned i = 0; i < sizeof(T); ++i)
        p[i] = 0;
}

constexpr uint8_t no_name[1] = {0};

} // namespace

RT_ENTRY void rt_start() {
    // The program's stack is the 16 KiB below this frame.
    rt_stack_top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    rt_phase = rt_phase_running;
    dos_init();

    zero(ConsoleIn);
    zero(ConsoleOut);

    // Must come before dos_set_vectors, or rt_terminate would put back these handlers rather than
    // the earlier ones.
    dos_get_vectors(rt_saved_vectors);
    DosVectors ours{};
    ours.divide_error = rt_on_divide_error;
    ours.break_key = rt_on_break;
    ours.critical_error = rt_on_critical_error;
    ours.overlay_trap = rt_on_overlay_trap;
    dos_set_vectors(ours);

    text_bind(ConsoleIn, no_name);
    text_open_read(ConsoleIn);
    text_bind(ConsoleOut, no_name);
    text_open_write(ConsoleOut);
}
