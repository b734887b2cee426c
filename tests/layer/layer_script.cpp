// The same calls through a platform layer, one line of results each on
// standard error: built once over the real layer and once over the test
// double, which must agree on every line. Standard input and output are pipes,
// or standard input a file; the named files are created in the current
// directory.
//
// Over the test double, standard input is read in whole before the calls and
// handed to the double's handle 0, and what the double's handle 1 received is
// written to standard output after them.
#include <cstdio>
#include <unistd.h>
#ifdef _WIN32 // the C library's standard streams are text there unless set to binary
#include <fcntl.h>
#include <io.h>
#endif

#include "dos/dos.h"
#ifdef LAYER_FAKE
#include <string>

#include "tests/support/dos_fake.h"
#endif

namespace {

#ifdef DOS_INT21_REAL_MODE
// A .COM program has its code, data and stack in one 64 KiB segment: 2 KiB
// here, at the low end of the image, so that a longer write sends them and
// the memory after them without leaving the segment (tests/platform/int21/layer_script.cpp).
[[gnu::section(".text.layer_buffer")]] uint8_t buf[2048];
#else
uint8_t buf[65535];
#endif

// Bytes as a short fingerprint: their count and a hash.
void show_bytes(const uint8_t* p, unsigned n) {
    uint32_t h = 2166136261u;
    for (unsigned i = 0; i < n; ++i)
        h = (h ^ p[i]) * 16777619u;
    std::fprintf(stderr, " bytes=%u hash=%08x", n, h);
}

void line(const char* what, uint16_t r) {
    std::fprintf(stderr, "%s -> %u", what, r);
}

void read_(const char* what, DosHandle h, uint16_t n) {
    uint16_t got = 0;
    line(what, dos_read(h, buf, n, got));
    show_bytes(buf, got);
    std::fputc('\n', stderr);
}

void write_(const char* what, DosHandle h, const char* text, uint16_t n) {
    uint16_t written = 0;
    for (uint16_t i = 0; i < n && i < sizeof buf; ++i)
        buf[i] = static_cast<uint8_t>(text[i % (sizeof "pattern" - 1)]);
    line(what, dos_write(h, buf, n, written));
    std::fprintf(stderr, " written=%u\n", written);
}

void seek_(const char* what, DosHandle h, int64_t offset, uint8_t whence) {
    uint64_t pos = UINT64_MAX;
    line(what, dos_seek(h, offset, whence, pos));
    std::fprintf(stderr, " pos=%lld\n", pos == UINT64_MAX ? -1LL : static_cast<long long>(pos));
}

DosHandle open_(const char* what, const char* name, int access) {
    DosHandle h = 0;
    line(what, access < 0 ? dos_create(name, h) : dos_open(name, uint8_t(access), h));
    std::fprintf(stderr, " handle=%u\n", h);
    return h;
}

void close_(const char* what, DosHandle h) {
    line(what, dos_close(h));
    std::fputc('\n', stderr);
}

// Which vectors dos_get_vectors gives.
void vectors_(const char* what) {
    DosVectors v;
    dos_get_vectors(v);
    std::fprintf(stderr, "%s ->%s%s%s%s%s\n", what, v.divide_error ? " divide" : "",
                 v.break_key ? " break" : "", v.critical_error ? " critical" : "",
                 v.overlay_trap ? " overlay" : "",
                 v.divide_error || v.break_key || v.critical_error || v.overlay_trap ? ""
                                                                                     : " none");
}

[[noreturn]] void on_divide(const void*) {
    dos_exit(200);
}

uint16_t on_critical(uint8_t, uint16_t device_error) {
    return static_cast<uint16_t>(150 + device_error);
}

void device_(const char* what, DosHandle h) {
    bool device = true;
    line(what, dos_is_device(h, device));
    std::fprintf(stderr, " device=%d\n", device);
}

void script() {
    // No rt_start here. The layer starts itself at the first service that
    // needs it (here dos_set_vectors); dos_init after that changes nothing.
    vectors_("vectors at the start");
    DosVectors v{};
    v.divide_error = on_divide;
    v.critical_error = on_critical;
    dos_set_vectors(v);
    vectors_("vectors set");
    dos_init();
    dos_init();
    vectors_("vectors after dos_init twice");

    // Standard input and output: pipes, or standard input a file.
    read_("read 0, 4", 0, 4);
    seek_("where in 0 after reading 4", 0, 0, dos_seek_cur); // not where a read-ahead got to
    read_("read 0, 200", 0, 200);
    read_("read 0 at its end", 0, 10);
    seek_("seek 0 to its start", 0, 0, dos_seek_set);
    write_("write 1", 1, "pattern", 7);
    write_("write 1, 60000", 1, "pattern", 60000);
    write_("write 1, nothing", 1, "", 0);
    device_("is 1 a device", 1);

    // Named files: numbered from 5, the lowest free handle first.
    DosHandle a = open_("create a", "a", -1);
    DosHandle b = open_("create b", "b", -1);
    device_("is a a device", a);
    write_("write a, 60000", a, "pattern", 60000);
    seek_("where in a", a, 0, dos_seek_cur);
    seek_("seek a before its start", a, -1, dos_seek_set);
    seek_("where in a now", a, 0, dos_seek_cur);
    seek_("seek a to 10", a, 10, dos_seek_set);
    write_("write a, nothing: cut at 10", a, "", 0);
    seek_("end of a after the cut", a, 0, dos_seek_end);
    seek_("back 3 from the end", a, -3, dos_seek_cur);
    seek_("from the end to before its start", a, -11, dos_seek_end);
    seek_("where in a after that", a, 0, dos_seek_cur); // a refused seek moves nothing
    // Positions beyond 4 GiB are exact: nothing is written there, so the file stays small.
    seek_("seek a to 5 GiB", a, int64_t{5} << 30, dos_seek_set);
    seek_("on 2 GiB from there", a, int64_t{2} << 30, dos_seek_cur);
    seek_("back 7 GiB", a, -(int64_t{7} << 30), dos_seek_cur);
    seek_("where in a after them", a, 0, dos_seek_cur);
    seek_("seek a to 0", a, 0, dos_seek_set);
    read_("read a, 20", a, 20);
    read_("read a at its end", a, 20);
    close_("close a", a);
    close_("close a again", a);
    read_("read a closed", a, 1);
    read_("read a closed, nothing", a, 0);
    write_("write a closed", a, "x", 1);
    seek_("seek a closed", a, 0, dos_seek_set);

    // Access modes.
    DosHandle r = open_("open a for reading", "a", dos_access_read);
    write_("write a read-only", r, "x", 1);
    write_("write a read-only, nothing", r, "", 0);
    read_("read a read-only", r, 4);
    close_("close it", r);
    DosHandle w = open_("open a for writing", "a", dos_access_write);
    read_("read a write-only", w, 4);
    read_("read a write-only, nothing", w, 0);
    seek_("end of a write-only", w, 0, dos_seek_end);
    write_("append 2", w, "yz", 2);
    close_("close it", w);
    DosHandle rw = open_("open a for both", "a", dos_access_read_write);
    read_("read all of a", rw, 128);
    seek_("seek past the end", rw, 100, dos_seek_set);
    write_("write there", rw, "!", 1);
    seek_("end of a", rw, 0, dos_seek_end);
    seek_("seek a to 0", rw, 0, dos_seek_set);
    read_("read a with its gap", rw, 200);
    close_("close it", rw);

    open_("open a missing file", "missing", dos_access_read);
    close_("close b", b);
    DosHandle again = open_("open a again: the lowest free handle", "a", dos_access_read);
    close_("close it", again);

    dos_set_vectors(DosVectors{});
    vectors_("vectors emptied");
}

} // namespace

int main() {
#ifdef LAYER_FAKE
#ifdef _WIN32
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
    fake_reset();
    std::string in;
    char chunk[4096];
    for (ssize_t n; (n = read(0, chunk, sizeof chunk)) > 0;)
        in.append(chunk, static_cast<std::size_t>(n));
    fake_handle(0).input = in;
    script();
    const std::string& out = fake_handle(1).output;
    std::fwrite(out.data(), 1, out.size(), stdout);
#else
    script();
#endif
    return 0;
}
