// DOS error numbers are this platform's own: they pass through unchanged. The
// one translation is a request that our critical-error handler failed.
#include "dos/int21/layer.h"

namespace {

// DOS's error for a request that the INT 24h handler chose to fail.
constexpr uint16_t dos_fail_on_int24 = 83;

} // namespace

uint16_t int21_error_of(uint8_t function, uint16_t ax) {
    const uint16_t device = int21_device_error;
    int21_device_error = no_device_error;
    if (ax == dos_fail_on_int24 && device != no_device_error) {
        if (int21_current.critical_error) return int21_current.critical_error(function, device);
        return dos_err_general_failure;
    }
    // A carry without a number is still a failure.
    return ax != 0 ? ax : dos_err_general_failure;
}
