// The vector store and what a failed read or write returns, shared by every
// platform layer.
#include "dos/common/layer.h"

DosVectors dos_common::vectors{};

uint16_t dos_common::critical(uint8_t function, uint16_t device_error) {
    if (vectors.critical_error) return vectors.critical_error(function, device_error);
    return dos_err_general_failure;
}

void dos_get_vectors(DosVectors& out) {
    out = dos_common::vectors;
}

uint16_t dos_common::read_failure(Failure f) {
    switch (f.kind) {
    case Failure::pipe_closed: // the writer has gone: end of data
        return 0;
    case Failure::device:
        return critical(dos_fn_read, f.number);
    case Failure::io_fault:
    case Failure::disk_full:
        return critical(dos_fn_read, dos_device_read_fault);
    case Failure::code:
        break;
    }
    return f.number;
}

uint16_t dos_common::write_failure(Failure f, bool on_file) {
    switch (f.kind) {
    case Failure::disk_full:
        return on_file ? 0 : critical(dos_fn_write, dos_device_write_fault);
    case Failure::pipe_closed:
    case Failure::io_fault:
        return critical(dos_fn_write, dos_device_write_fault);
    case Failure::device:
        return critical(dos_fn_write, f.number);
    case Failure::code:
        break;
    }
    return f.number;
}
