// What every platform layer does alike, written once: the vector store, what
// dos_get_vectors gives, the critical-error vector's answer when none is
// installed, and what a failed read or write returns. Each layer's layer.h includes this header,
// and every layer's library is built with vectors.cpp (console_rt_layer_common in common.cmake).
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

// What a failure of the system means to a DOS program. Each layer's
// errors.cpp tells it from its system's error numbers (failure_of).
struct Failure {
    enum Kind : uint8_t {
        code,        // fail with the DOS error number `number`
        device,      // a device failed: device error `number`
        io_fault,    // a device failed: a read or write fault, as the request was
        disk_full,   // no room: a short count on a file, a write fault elsewhere
        pipe_closed, // the other end of a pipe has gone
    } kind;
    uint16_t number;
};

// What a read that failed so returns: the other end gone is the end of data
// (0), a device's failure what the critical-error vector chooses.
uint16_t read_failure(Failure f);
// What a write that failed so returns; 0 for a full disk on a file
// (`on_file`), which is a short count.
uint16_t write_failure(Failure f, bool on_file);

} // namespace dos_common
