// The frame's cells, with their values when the program is loaded.
#include "rt/frame.h"
#include "rt/frame_internal.h"

RtExitHook exit_hook = nullptr;
uint16_t exit_status = 0;
CodeLocation error_location = {0, 0};
uint16_t io_result = 0;
uint16_t stack_floor = 0;

void rt_reset_cells() {
    exit_hook = nullptr;
    exit_status = 0;
    error_location = {0, 0};
    io_result = 0;
    stack_floor = 0;
    rt_phase = rt_phase_running;
}
