// errno values as DOS error numbers and failures.
#include "dos/common/libc.h"
#include "dos/posix/layer.h"

namespace dos_posix {

uint16_t error_of(int e) {
    return dos_common::error_of_errno(e);
}

Failure failure_of(int e, bool writing) {
    return dos_common::failure_of_errno(e, error_of(e), writing);
}

} // namespace dos_posix
