// The start, process exit and the image base.
#include <wasi/api.h>

#include "dos/wasi/layer.h"

// Nothing to set up: the host starts the module ready for requests.
void dos_init() {}

void dos_exit(uint8_t code) {
    __wasi_proc_exit(code);
}

// Locations are offsets in the module's code section already.
uintptr_t dos_image_base() {
    return 0;
}
