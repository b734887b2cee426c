// State shared by the frame's own files.
#pragma once

#include <cstdint>

#include "dos/dos.h"

// Vectors in place before rt_start, put back by rt_terminate.
extern DosVectors rt_saved_vectors;

// The top of the program's stack, its highest address (the stack grows
// down from it), taken in rt_start; 0 before it.
extern uintptr_t rt_stack_top;

// Where the run is. rt_start (and rt_reset_cells) set running; rt_terminate runs the exit hooks
// (a break is then ignored) and then closes the streams (from then on a break
// or a fault ends the process at once, the handlers put back).
enum RtPhase : uint8_t { rt_phase_running, rt_phase_exit_hooks, rt_phase_closing };
extern RtPhase rt_phase;
