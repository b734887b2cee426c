// The start, process exit and the image base.
#include <cstdio>
#include <wasi/api.h>

#include "dos/wasi/layer.h"

// Nothing to set up: the host starts the module ready for requests.
void dos_init() {}

void dos_exit(uint8_t code) {
    // What a program of its own still holds in C's stdio buffers goes out
    // after the run-time's own output, but not after a break: the run was
    // ended because it waited, perhaps on this very output.
    if (!dos_wasi::run_broken()) std::fflush(nullptr);
    __wasi_proc_exit(code);
}

// Locations are offsets in the module's code section already.
uintptr_t dos_image_base() {
    return 0;
}
