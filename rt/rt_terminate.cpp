// The termination sequence: every end of a program runs through here.
#include "dos/dos.h"
#include "rt/frame.h"
#include "rt/frame_internal.h"
#include "rt/text_stream.h"

CodeLocation rt_location_of(const void* where) {
    if (where == nullptr) return {0, 0};
    // Linear offset L in the image as segment:offset with segment * 16 + offset
    // = L, the offset kept below 10000h.
    uintptr_t l = reinterpret_cast<uintptr_t>(where) - dos_image_base();
    return {static_cast<uint16_t>((l >> 16) << 12), static_cast<uint16_t>(l & 0xFFFF)};
}

namespace {

void put_hex4(uint16_t v) {
    for (int shift = 12; shift >= 0; shift -= 4) {
        unsigned d = (v >> shift) & 0xF;
        dos_direct_out(static_cast<uint8_t>(d < 10 ? '0' + d : 'A' + d - 10));
    }
}

void put_text(const char* s) {
    while (*s)
        dos_direct_out(static_cast<uint8_t>(*s++));
}

// "Runtime error NNN at SSSS:OOOO!" CR LF, one character at a time.
void report() {
    unsigned code = exit_status & 0xFF;
    put_text("Runtime error ");
    dos_direct_out(static_cast<uint8_t>('0' + code / 100));
    dos_direct_out(static_cast<uint8_t>('0' + code / 10 % 10));
    dos_direct_out(static_cast<uint8_t>('0' + code % 10));
    put_text(" at ");
    put_hex4(error_location.segment);
    dos_direct_out(':');
    put_hex4(error_location.offset);
    put_text("!\r\n");
}

// A standard stream that the program has closed itself stays closed: closing
// it again is no failure of the run's end. The failure of the close, 0 when
// none.
uint16_t close_if_open(TextStream& t) {
    return t.mode != text_mode_closed ? text_close(t) : 0;
}

} // namespace

void rt_terminate(uint16_t code, const void* where) {
    exit_status = code;
    error_location = rt_location_of(where);
    // Once the streams are being closed, a fault or a break ends the process
    // at once, rather than closing them twice. (A hook that ends the run
    // again just carries the sequence on with its code.)
    if (rt_phase == rt_phase_closing) {
        dos_set_vectors(rt_saved_vectors);
        dos_exit(static_cast<uint8_t>(exit_status));
    }

    rt_phase = rt_phase_exit_hooks;
    while (exit_hook != nullptr) {
        RtExitHook hook = exit_hook;
        exit_hook = nullptr;
        io_result = 0;
        hook();
    }

    rt_phase = rt_phase_closing;
    close_if_open(ConsoleIn);
    // A run that would end with success ends with the failure of ConsoleOut's
    // last write instead: its output is lost, and the report would go to the
    // same failing output.
    const uint16_t failed = close_if_open(ConsoleOut);
    if (failed != 0 && (exit_status & 0xFF) == 0 && rt_location_is_nil(error_location))
        exit_status = failed;

    dos_set_vectors(rt_saved_vectors);
    if (!rt_location_is_nil(error_location)) report();
    dos_exit(static_cast<uint8_t>(exit_status));
}
