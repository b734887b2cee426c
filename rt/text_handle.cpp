// The operation slots of a stream over a platform handle.
#include "dos/dos.h"
#include "rt/frame.h"
#include "rt/text_stream.h"

uint16_t text_handle_open(TextStream& f) {
    f.handle = f.mode == text_mode_input ? 0 : 1;
    if (f.name_cut) return dos_err_path_not_found; // the name is not the one given
    if (f.name[0] != 0) {
        DosHandle h = 0;
        uint16_t r = f.mode == text_mode_input   ? dos_open(f.name, dos_access_read, h)
                     : f.mode == text_mode_inout ? dos_open(f.name, dos_access_read_write, h)
                                                 : dos_create(f.name, h);
        // A file that may be written but not read is written through a
        // write-only handle, as the shell's > and >> do.
        if (r == dos_err_access_denied && f.mode != text_mode_input) {
            r = dos_open(f.name, dos_access_write, h);
            uint16_t none = 0;
            if (r == 0 && f.mode == text_mode_output && dos_write(h, f.buffer, 0, none) != 0) {
                dos_close(h);
                r = dos_err_access_denied;
            }
            if (r != 0) r = dos_err_access_denied;
        }
        if (r != 0) return r;
        f.handle = h;
    }
    if (f.mode == text_mode_input) {
        f.io_fn = text_handle_fill;
        f.flush_fn = nullptr;
    } else {
        bool device = false;
        if (dos_is_device(f.handle, device) != 0) device = false; // not reported
        if (device) {
            f.io_fn = text_handle_write_device;
            f.flush_fn = text_handle_write_device;
        } else {
            if (f.mode == text_mode_inout) text_append_seek(f);
            f.io_fn = text_handle_write;
            f.flush_fn = nullptr;
        }
        f.mode = text_mode_output;
    }
    f.close_fn = text_handle_close;
    return 0;
}

void text_append_seek(TextStream& f) {
    // A text file may end in Ctrl-Z; appending starts at the first one in the
    // last 128 bytes, cutting it and what follows. Failures are ignored, but
    // whatever this look-back could read (a write-only handle reads nothing),
    // writing starts at the end. The last 128 bytes, whatever buffer the
    // stream has.
    uint8_t tail[text_buffer_size];
    uint64_t size = 0;
    if (dos_seek(f.handle, 0, dos_seek_end, size) != 0) return;
    const uint64_t from = size > sizeof tail ? size - sizeof tail : 0;
    uint64_t at = 0;
    uint16_t got = 0;
    if (dos_seek(f.handle, static_cast<int64_t>(from), dos_seek_set, at) == 0 &&
        dos_read(f.handle, tail, sizeof tail, got) == 0) {
        for (uint16_t i = 0; i < got; ++i) {
            if (tail[i] == 0x1A) {
                uint16_t none = 0;
                if (dos_seek(f.handle, static_cast<int64_t>(from + i), dos_seek_set, at) == 0)
                    dos_write(f.handle, tail, 0, none);
                return;
            }
        }
    }
    dos_seek(f.handle, 0, dos_seek_end, at);
}

uint16_t text_handle_fill(TextStream& f) {
    uint16_t got = 0;
    uint16_t r = dos_read(f.handle, f.buffer, f.buf_size, got);
    f.buf_pos = 0;
    f.buf_end = r == 0 ? got : 0;
    return r;
}

namespace {

// Writes the waiting bytes; they count as gone whatever happens.
uint16_t write_waiting(TextStream& f, bool short_is_failure) {
    uint16_t n = f.buf_pos;
    f.buf_pos = 0;
    uint16_t written = 0;
    uint16_t r = dos_write(f.handle, f.buffer, n, written);
    if (r != 0) return r;
    if (short_is_failure && written < n) return rt_err_disk_write;
    return 0;
}

} // namespace

// On a file nothing waiting writes nothing: a write of nothing would cut the
// file at its position, and closing a stream is no cut (a file opened
// read-write, as with the shell's 1<>f, keeps what lies after the output).
uint16_t text_handle_write(TextStream& f) {
    if (f.buf_pos == 0) return 0;
    return write_waiting(f, true);
}
uint16_t text_handle_write_device(TextStream& f) {
    return write_waiting(f, false);
}

namespace {

// Standard input's bytes that were read and not consumed go back to its file,
// so that the next program on the same open file (`{ prog; prog; } < f`)
// starts where this stream stopped. Where standard output shares that file's
// offset (`prog 1<>f 0<&1`) the move would move where the output lands: it is
// then undone. A handle that cannot seek (a pipe, a terminal) keeps them.
void give_back_unread(TextStream& f) {
    const uint16_t unread = static_cast<uint16_t>(f.buf_end - f.buf_pos);
    if (f.handle != 0 || f.buf_end <= f.buf_pos) return;
    uint64_t out_before = 0, out_after = 0, at = 0;
    const bool out_seeks = dos_seek(1, 0, dos_seek_cur, out_before) == 0;
    if (dos_seek(0, -int64_t{unread}, dos_seek_cur, at) != 0) return;
    if (out_seeks && dos_seek(1, 0, dos_seek_cur, out_after) == 0 && out_after != out_before)
        dos_seek(0, unread, dos_seek_cur, at);
}

} // namespace

uint16_t text_handle_close(TextStream& f) {
    if (f.mode == text_mode_input) give_back_unread(f);
    if (f.handle < dos_first_file_handle) return 0; // the standard handles stay open
    return dos_close(f.handle);
}
