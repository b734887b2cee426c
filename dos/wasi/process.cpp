// Process exit and the image base.
#include <wasi/api.h>

#include "dos/wasi/layer.h"

void dos_exit(uint8_t code) {
    __wasi_proc_exit(code);
}

// Locations are offsets in the module's code section already.
uintptr_t dos_image_base() {
    return 0;
}
