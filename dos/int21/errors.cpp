// DOS error numbers are this platform's own: they pass through unchanged. The
// one translation is a request that our critical-error handler failed.
#include "dos/int21/layer.h"

using namespace dos_int21;

uint16_t dos_int21::error_of(uint8_t function, uint16_t ax) {
    // Whether our INT 24h entry ran during this request, not AX, tells a
    // device failure: DOS returns a failed request with a code from that
    // request's own list of errors (for a read or write, 5 or 6) and keeps
    // 83, "fail on INT 24h", for the extended error (59h).
    const uint16_t device = int21_device_error;
    int21_device_error = no_device_error;
    if (device != no_device_error) return dos_common::critical(function, device);
    // A carry without a number is still a failure.
    return ax != 0 ? ax : dos_err_general_failure;
}
