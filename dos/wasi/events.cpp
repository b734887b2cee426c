// The event vectors, the break key and the divide-error trap.
#include "dos/wasi/layer.h"

namespace dos_wasi {

DosVectors current{}; // what dos_get_vectors reports

uint16_t critical(uint8_t function, uint16_t device_error) {
    if (current.critical_error) return current.critical_error(function, device_error);
    return dos_err_general_failure;
}

bool break_armed() {
    return current.break_key != nullptr;
}

// Returns only when the break vector returns (or there is nothing to take).
void take_break() {
    if (break_armed() && dos_wasi_take_break() != 0) current.break_key();
}

} // namespace dos_wasi

using namespace dos_wasi;

void dos_get_vectors(DosVectors& out) {
    out = current;
}

void dos_set_vectors(const DosVectors& v) {
    const bool was_armed = break_armed();
    current = v;
    // A break still pending when the vector goes is dropped.
    if (was_armed && !break_armed()) dos_wasi_take_break();
    if (was_armed != break_armed()) dos_wasi_break_armed(break_armed() ? 1 : 0);
}

// Called by the host when the module trapped on a division (by zero, or a
// quotient that does not fit); `at` is the trapping instruction's location.
// Returns only when no divide-error vector is installed: the host then ends
// the run as the trap would.
extern "C" __attribute__((export_name("dos_wasi_divide_error"))) void
dos_wasi_divide_error(uint32_t at) {
    if (current.divide_error) current.divide_error(reinterpret_cast<const void*>(uintptr_t{at}));
}
