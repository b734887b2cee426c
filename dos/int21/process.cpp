// The start, process exit and the image base.
#include "dos/int21/layer.h"

using namespace dos_int21;

extern "C" char __image_start[]; // the first byte after the PSP, set by the linker script

uintptr_t dos_image_base() {
    return reinterpret_cast<uintptr_t>(__image_start);
}

void dos_init() {
    save_vectors();
}

void dos_exit(uint8_t code) {
    restore_vectors();
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)) : "memory");
    __builtin_unreachable();
}
