// Named files: open, create, close and seek.
#include "dos/int21/layer.h"

namespace {

uint16_t handle_request(uint16_t ax, uint16_t cx, const char* name, DosHandle& h) {
    Int21Regs r{ax, 0, cx, int21_offset(name)};
    uint16_t e = int21_call(r);
    if (e == 0) h = r.ax;
    return e;
}

} // namespace

uint16_t dos_open(const char* name, uint8_t access, DosHandle& h) {
    return handle_request(static_cast<uint16_t>(0x3D00 | access), 0, name, h);
}

uint16_t dos_create(const char* name, DosHandle& h) {
    return handle_request(0x3C00, 0, name, h); // attributes 0: a normal file
}

uint16_t dos_close(DosHandle h) {
    Int21Regs r{0x3E00, h, 0, 0};
    return int21_call(r);
}

namespace {

uint16_t seek32(DosHandle h, uint32_t offset, uint8_t whence, uint32_t& pos) {
    Int21Regs r{static_cast<uint16_t>(0x4200 | whence), h, static_cast<uint16_t>(offset >> 16),
                static_cast<uint16_t>(offset)};
    uint16_t e = int21_call(r);
    if (e == 0) pos = uint32_t{r.dx} << 16 | r.ax;
    return e;
}

} // namespace

// DOS positions are 32-bit and its own arithmetic wraps: the target is worked
// out here, and one outside 0 to 4 GiB - 1 is refused.
uint16_t dos_seek(DosHandle h, int64_t offset, uint8_t whence, uint64_t& pos) {
    uint32_t base = 0;
    if (whence != dos_seek_set) {
        uint16_t e = seek32(h, 0, whence, base);
        if (e != 0 || offset == 0) {
            if (e == 0) pos = base;
            return e;
        }
    }
    const int64_t target = int64_t{base} + offset;
    if (target < 0 || target > int64_t{UINT32_MAX}) return dos_err_invalid_function;
    uint32_t at = 0;
    uint16_t e = seek32(h, static_cast<uint32_t>(target), dos_seek_set, at);
    if (e == 0) pos = at;
    return e;
}
