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

uint16_t dos_seek(DosHandle h, int32_t offset, uint8_t whence, uint32_t& pos) {
    const auto u = static_cast<uint32_t>(offset);
    Int21Regs r{static_cast<uint16_t>(0x4200 | whence), h, static_cast<uint16_t>(u >> 16),
                static_cast<uint16_t>(u)};
    uint16_t e = int21_call(r);
    if (e == 0) pos = uint32_t{r.dx} << 16 | r.ax;
    return e;
}
