// The standard handles and the console: read, write, the device query and
// direct output.
#include "dos/int21/layer.h"

using namespace dos_int21;

uint16_t dos_read(DosHandle h, uint8_t* buf, uint16_t n, uint16_t& got) {
    got = 0;
    Regs r{0x3F00, h, n, offset_of(buf)};
    uint16_t e = request(r);
    if (e == 0) got = r.ax;
    return e;
}

uint16_t dos_write(DosHandle h, const uint8_t* buf, uint16_t n, uint16_t& written) {
    written = 0;
    Regs r{0x4000, h, n, offset_of(buf)};
    uint16_t e = request(r);
    if (e == 0) written = r.ax;
    return e;
}

uint16_t dos_is_device(DosHandle h, bool& device) {
    device = false;
    Regs r{0x4400, h, 0, 0};
    uint16_t e = request(r);
    if (e == 0) device = (r.dx & 0x80) != 0;
    return e;
}

void dos_direct_out(uint8_t ch) {
    // Function 06h reads the keyboard when DL is FFh, so that one byte goes
    // out through a handle write instead.
    if (ch == 0xFF) {
        uint16_t written;
        dos_write(1, &ch, 1, written);
        return;
    }
    Regs r{0x0600, 0, 0, ch};
    request(r);
}
