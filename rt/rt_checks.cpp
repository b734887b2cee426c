// The checks and ends a program calls. Each is a separate, never-inlined entry
// so that its return point is the program's own call.
#include "rt/frame.h"
#include "rt/frame_internal.h"

void rt_error_at(uint16_t code, const void* return_point) {
    rt_terminate(code, return_point);
}

RT_ENTRY void rt_io_check() {
    if (io_result != 0) rt_error_at(io_result, RT_RETURN_POINT());
}

RT_ENTRY void rt_stack_check(uint16_t n) {
    uint32_t need = uint32_t{n} + rt_stack_reserve;
    // s: how far this frame lies above the stack's lowest address.
    uint32_t s = 0xFFFF;
    if (rt_stack_top != 0) {
        uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        uintptr_t lowest = rt_stack_top - rt_stack_size;
        s = here <= lowest ? 0 : here - lowest > 0xFFFF ? 0xFFFF : uint32_t(here - lowest);
    }
    if (need > 0xFFFF || need >= s || uint16_t(s - need) < stack_floor)
        rt_error_at(rt_err_stack_overflow, RT_RETURN_POINT());
}

RT_ENTRY void rt_range_check(int32_t value, int32_t low, int32_t high) {
    if (value < low || value > high) rt_error_at(rt_err_range_check, RT_RETURN_POINT());
}

RT_ENTRY void rt_overflow_error() {
    rt_error_at(rt_err_arith_overflow, RT_RETURN_POINT());
}

RT_ENTRY void rt_halt(uint16_t code) {
    rt_terminate(code, nullptr);
}

RT_ENTRY void rt_run_error(uint16_t code) {
    rt_error_at(code, RT_RETURN_POINT());
}
