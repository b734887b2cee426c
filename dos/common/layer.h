// What every platform layer does alike, written once: the vector store, what
// dos_get_vectors gives, and the critical-error vector's answer when none is
// installed. Each layer's layer.h includes this header, and every layer's
// library is built with vectors.cpp (console_rt_layer_common in common.cmake).
#pragma once

#include <cstdint>

#include "dos/dos.h"

namespace dos_common {

// The vectors as dos_set_vectors last installed them, all empty before: what
// dos_get_vectors gives. A layer's dos_set_vectors stores them here first,
// then does what its system needs for them.
extern DosVectors vectors;

// A break vector is installed.
inline bool breaks_armed() {
    return vectors.break_key != nullptr;
}

// A device failed during request `function`: the code the request fails
// with, as the critical-error vector chooses it, or dos_err_general_failure
// when none is installed.
uint16_t critical(uint8_t function, uint16_t device_error);

} // namespace dos_common
