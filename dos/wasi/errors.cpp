// WASI errno values as DOS error numbers and failures (wasi-libc's errno
// values are WASI's).
#include "dos/common/libc.h"
#include "dos/wasi/layer.h"

namespace dos_wasi {

uint16_t error_of(int e) {
    // A name outside every directory the host gave the module.
    if (e == ENOTCAPABLE) return dos_err_access_denied;
    return dos_common::error_of_errno(e);
}

Failure failure_of(int e, bool writing) {
    return dos_common::failure_of_errno(e, error_of(e), writing);
}

} // namespace dos_wasi
