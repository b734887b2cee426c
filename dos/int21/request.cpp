// One INT 21h request, and how its failure becomes the error number reported.
#include "dos/int21/layer.h"

using namespace dos_int21;

extern "C" volatile uint16_t int21_device_error = no_device_error;

uint16_t dos_int21::request(Regs& r) {
    const uint8_t function = static_cast<uint8_t>(r.ax >> 8);
    int21_device_error = no_device_error;
    uint8_t failed = 0;
    // DOS keeps SI, DI and BP. SI and DI are declared clobbered anyway, as
    // some resident programs hooked into INT 21h do not keep them; BP cannot
    // be declared (the compiler may hold its frame pointer there), so the
    // request counts on BP coming back as it went in.
    asm volatile("int $0x21\n\tsetc %[failed]"
                 : [failed] "=qm"(failed), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "cc", "memory", "si", "di");
    return failed ? error_of(function, r.ax) : 0;
}
