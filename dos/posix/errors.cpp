// errno values as DOS error numbers.
#include "dos/common/errno_table.h"
#include "dos/posix/layer.h"

namespace dos_posix {

uint16_t error_of(int e) {
    return dos_error_of_errno(e);
}

} // namespace dos_posix
