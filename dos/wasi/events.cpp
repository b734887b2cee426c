// The event vectors, the break key and the divide-error trap.
#include "dos/wasi/layer.h"

namespace dos_wasi {

using dos_common::vectors;

namespace {
bool broken = false; // the break vector has been called for a break
} // namespace

bool run_broken() {
    return broken;
}

// Returns only when the break vector returns (or there is nothing to take).
void take_break() {
    if (!breaks_armed() || dos_wasi_take_break() == 0) return;
    broken = true;
    vectors.break_key();
    broken = false; // the vector chose to carry on
}

} // namespace dos_wasi

using namespace dos_wasi;

void dos_set_vectors(const DosVectors& v) {
    const bool was_armed = breaks_armed();
    vectors = v;
    // A break still pending when the vector goes is dropped.
    if (was_armed && !breaks_armed()) dos_wasi_take_break();
    if (was_armed != breaks_armed()) dos_wasi_break_armed(breaks_armed() ? 1 : 0);
}

// Called by the host when the module trapped on a division (by zero, or a
// quotient that does not fit); `at` is the trapping instruction's location.
// Returns only when no divide-error vector is installed: the host then ends
// the run as the trap would.
extern "C" __attribute__((export_name("dos_wasi_divide_error"))) void
dos_wasi_divide_error(uint32_t at) {
    if (vectors.divide_error) vectors.divide_error(reinterpret_cast<const void*>(uintptr_t{at}));
}
