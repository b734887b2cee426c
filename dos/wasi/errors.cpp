// WASI errno values as DOS error numbers (wasi-libc's errno values are
// WASI's).
#include "dos/common/errno_table.h"
#include "dos/wasi/layer.h"

namespace dos_wasi {

uint16_t error_of(int e) {
    // A name outside every directory the host gave the module.
    if (e == ENOTCAPABLE) return dos_err_access_denied;
    return dos_error_of_errno(e);
}

} // namespace dos_wasi
