// Named files: open, create, close and seek.
#include "dos/int21/layer.h"

using namespace dos_int21;

namespace {

uint16_t close_handle(DosHandle h) {
    Regs r{0x3E00, h, 0, 0};
    return request(r);
}

// DOS gives the lowest free handle, which is 3 or 4 once the program has
// closed AUX or PRN: such a handle is duplicated (45h), which gives one
// higher while the low one is still open, and the low one closed. Each
// duplicate that is still below dos_first_file_handle is kept open until one
// is not, so that the next duplicate lands higher.
uint16_t move_up(DosHandle& h) {
    DosHandle low[dos_first_file_handle];
    unsigned kept = 0;
    uint16_t e = 0;
    while (h < dos_first_file_handle) {
        Regs r{0x4500, h, 0, 0};
        e = request(r);
        low[kept++] = h;
        if (e != 0) break;
        h = r.ax;
    }
    for (unsigned i = 0; i < kept; ++i)
        close_handle(low[i]);
    return e;
}

uint16_t handle_request(uint16_t ax, uint16_t cx, const char* name, DosHandle& h) {
    Regs r{ax, 0, cx, offset_of(name)};
    uint16_t e = request(r);
    if (e != 0) return e;
    DosHandle got = r.ax;
    e = move_up(got);
    if (e == 0) h = got;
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
    return close_handle(h);
}

namespace {

uint16_t seek32(DosHandle h, uint32_t offset, uint8_t whence, uint32_t& pos) {
    Regs r{static_cast<uint16_t>(0x4200 | whence), h, static_cast<uint16_t>(offset >> 16),
           static_cast<uint16_t>(offset)};
    uint16_t e = request(r);
    if (e == 0) pos = uint32_t{r.dx} << 16 | r.ax;
    return e;
}

} // namespace

// DOS positions are 32-bit and its own arithmetic wraps: the target is worked
// out here, and one outside 0 to 4 GiB - 1 is refused. DOS itself may land
// elsewhere than asked (DOSBox takes 2 GiB and more as a negative position and
// goes to the end): a position other than the target is put back where it was
// and refused too, so a success is always at the target.
uint16_t dos_seek(DosHandle h, int64_t offset, uint8_t whence, uint64_t& pos) {
    uint32_t was = 0;
    uint16_t e = seek32(h, 0, dos_seek_cur, was);
    if (e != 0) return e;
    if (whence == dos_seek_cur && offset == 0) {
        pos = was;
        return 0;
    }
    uint32_t base = whence == dos_seek_cur ? was : 0;
    if (whence == dos_seek_end) e = seek32(h, 0, dos_seek_end, base);
    const int64_t target = int64_t{base} + offset;
    uint32_t at = 0;
    if (e == 0 && target >= 0 && target <= int64_t{UINT32_MAX}) {
        e = seek32(h, static_cast<uint32_t>(target), dos_seek_set, at);
        if (e == 0 && at == target) {
            pos = at;
            return 0;
        }
    }
    seek32(h, was, dos_seek_set, at);
    return e != 0 ? e : dos_err_invalid_function;
}
