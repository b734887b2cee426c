// A program of one's own that calls the platform layer's services itself,
// without rt_start: standard output is a pipe whose reader has gone. The
// first argument says how it starts:
//   none    writes 100 bytes, with no vectors and no dos_init
//   vectors blocks SIGUSR1 and ignores SIGHUP, sets a critical-error vector
//           (no dos_init), writes 100 bytes, empties the vectors
//   init    the same, but calls dos_init before it changes the signals
// It then tells on standard error what the write returned, what the vector
// was called with, and whether SIGUSR1 is still blocked and SIGHUP ignored.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "dos/dos.h"

namespace {

unsigned critical_function, critical_device;

uint16_t on_critical(uint8_t function, uint16_t device_error) {
    critical_function = function;
    critical_device = device_error;
    return static_cast<uint16_t>(150 + device_error);
}

} // namespace

int main(int argc, char** argv) {
    const char* how = argc > 1 ? argv[1] : "none";
    const bool vectors = std::strcmp(how, "none") != 0;
    if (std::strcmp(how, "init") == 0) dos_init();
    if (vectors) {
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        sigprocmask(SIG_BLOCK, &usr1, nullptr);
        signal(SIGHUP, SIG_IGN);
        DosVectors v{};
        v.critical_error = on_critical;
        dos_set_vectors(v);
    }
    uint8_t bytes[100];
    std::memset(bytes, 'x', sizeof bytes);
    uint16_t written = 0;
    const uint16_t r = dos_write(1, bytes, sizeof bytes, written);
    if (vectors) dos_set_vectors(DosVectors{});
    sigset_t now;
    sigprocmask(SIG_SETMASK, nullptr, &now);
    struct sigaction hup {};
    sigaction(SIGHUP, nullptr, &hup);
    std::fprintf(stderr, "write %u written %u critical %02x/%u usr1 blocked %d hup ignored %d\n", r,
                 written, critical_function, critical_device, sigismember(&now, SIGUSR1),
                 hup.sa_handler == SIG_IGN);
    return 0;
}
