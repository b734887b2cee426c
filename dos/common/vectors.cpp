// The vector store, shared by every platform layer.
#include "dos/common/layer.h"

DosVectors dos_common::vectors{};

uint16_t dos_common::critical(uint8_t function, uint16_t device_error) {
    if (vectors.critical_error) return vectors.critical_error(function, device_error);
    return dos_err_general_failure;
}

void dos_get_vectors(DosVectors& out) {
    out = dos_common::vectors;
}
