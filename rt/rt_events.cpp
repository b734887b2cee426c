// The handlers rt_start installs for the four system events.
#include "rt/frame.h"
#include "rt/frame_internal.h"

void rt_on_divide_error(const void* fault_point) {
    rt_terminate(rt_err_division_by_zero, fault_point);
}

void rt_on_break() {
    // A break during an exit hook is ignored: the sequence is already
    // running and must not start again. While the streams are closed (the
    // final write waits for a reader) it ends the run at once with 255, that
    // write abandoned.
    if (rt_phase == rt_phase_exit_hooks) return;
    rt_terminate(rt_exit_break, nullptr);
}

uint16_t rt_on_critical_error(uint8_t function, uint16_t device_error) {
    // Requests below 39h could not take an extended error number.
    if (function < dos_fn_first_extended) return dos_err_not_extended;
    return static_cast<uint16_t>(rt_err_critical_base + (device_error & 0x1F));
}

void rt_on_overlay_trap(const void* return_point) {
    rt_terminate(rt_err_overlay, return_point);
}
