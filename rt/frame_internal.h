// State shared by the frame's own files.
#pragma once

#include <cstdint>

#include "dos/dos.h"

// Vectors in place before rt_start, put back by rt_terminate.
extern DosVectors rt_saved_vectors;

// The top of the program's stack, its highest address (the stack grows
// down from it), taken in rt_start; 0 before it.
extern uintptr_t rt_stack_top;

// Set from the moment rt_terminate is entered: a break during an exit hook
// is then ignored.
extern bool rt_terminating;

// Set while the termination closes the streams and after: a break then ends
// the run at once.
extern bool rt_closing;
