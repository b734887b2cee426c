/*
 * Serves the platform layer's calls from strings and maps in memory. A read, write, open, create,
 * close or device query first asks for a scripted fault, and only then looks up its handle, does
 * its work on the stored bytes and logs the outcome; seeks are logged but take no faults. All
 * state is global to the process, so a test starts with fake_reset, without which not even handles
 * 0 to 2 are open. fake_run and dos_exit share a jump target, through which an exit unwinds back
 * to the test.
 */
#include "tests/support/dos_fake.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <map>

// The image's first byte, as the linker names it.
#if defined(_WIN32)
extern "C" char __ImageBase;
#define image_start __ImageBase
#else
extern "C" char __executable_start;
#define image_start __executable_start
#endif

namespace {

// A fault with the number of calls that have matched it since it was armed.
struct Armed {
    FakeFault fault;
    unsigned seen = 0;
};

// Handles as the real layer numbers them: standard ones below
// dos_first_file_handle, named files from it, the lowest free one first.
constexpr DosHandle handle_count = 20;

// A named file's handle: each has its own position, as each open of a file
// has on the real layer.
struct OpenName {
    std::string name;
    uint8_t access;
    uint64_t position; // exact, as on the real layer; data is held only below 4 GiB
};

// For a named file only the `open` flag here counts: its bytes, fills and device answers live in
// its entry in `files`.
FakeHandle handles[handle_count];
std::map<std::string, FakeHandle> files;
// An entry here is what tells a named file from a standard stream.
std::map<int, OpenName> open_names; // handle -> file name and access
std::vector<Armed> faults;
std::vector<FakeCall> calls;
std::string direct;
DosVectors vectors{};
// Null outside fake_run; dos_exit then ends the process.
std::jmp_buf* exit_target = nullptr;
int exit_code = 0;

FakeHandle* find(DosHandle h) {
    if (h >= handle_count || !handles[h].open) return nullptr;
    if (auto it = open_names.find(h); it != open_names.end()) return &files[it->second.name];
    return &handles[h];
}

// The scripted outcome for this call, if any.
const FakeFault* scripted(uint8_t function, DosHandle h) {
    // The loop runs to its end even after a hit, so every matching fault keeps its count and, when
    // two apply to one call, the one armed last wins.
    const FakeFault* hit = nullptr;
    for (auto& a : faults) {
        if (a.fault.function != function || (a.fault.handle >= 0 && a.fault.handle != h)) continue;
        ++a.seen;
        if (a.seen == a.fault.nth || (a.fault.persistent && a.seen > a.fault.nth)) hit = &a.fault;
    }
    return hit;
}

uint16_t fail_with(const FakeFault& f, uint8_t function) {
    // The handler runs before the caller's record, so one that leaves through dos_exit leaves no
    // entry for the call. What it returns becomes the call's result.
    if (f.kind == FakeFault::device_error)
        return vectors.critical_error ? vectors.critical_error(function, f.code)
                                      : uint16_t{dos_err_general_failure};
    return f.code;
}

uint16_t record(uint8_t function, DosHandle h, uint16_t requested, uint16_t result,
                uint16_t count) {
    calls.push_back({function, h, requested, result, count});
    return result;
}

// Whether a named file's handle was opened for `access` (reading or writing);
// standard handles allow both.
bool allows(DosHandle h, uint8_t access) {
    auto it = open_names.find(h);
    if (it == open_names.end()) return true;
    return it->second.access == dos_access_read_write || it->second.access == access;
}

// Runs a break fault before the request; the break vector may not return.
const FakeFault* with_break(uint8_t function, DosHandle h) {
    const FakeFault* f = scripted(function, h);
    if (f && f->kind == FakeFault::break_key) {
        if (vectors.break_key) vectors.break_key();
        // When the break vector returns, the request goes on as if no fault had been set.
        return nullptr;
    }
    return f;
}

} // namespace

void fake_reset() {
    for (auto& h : handles)
        h = FakeHandle{};
    // Clearing `files` below ends the life of any reference fake_file gave out.
    handles[0].open = handles[1].open = handles[2].open = true;
    files.clear();
    open_names.clear();
    faults.clear();
    calls.clear();
    direct.clear();
    vectors = DosVectors{};
}

FakeHandle& fake_handle(int h) {
    return handles[h];
}
FakeHandle& fake_file(const std::string& name) {
    // Creates an empty file if there is none, so naming it here is enough for dos_open to find it.
    return files[name];
}
void fake_fault(const FakeFault& f) {
    faults.push_back({f, 0});
}
const std::vector<FakeCall>& fake_calls() {
    return calls;
}
std::vector<FakeCall> fake_calls_of(uint8_t function) {
    std::vector<FakeCall> out;
    for (auto& c : calls)
        if (c.function == function) out.push_back(c);
    return out;
}
const std::string& fake_direct_out() {
    return direct;
}
const DosVectors& fake_vectors() {
    return vectors;
}

FakeExit fake_run(const std::function<void()>& body) {
    std::jmp_buf target;
    // The outer target is put back at the end, so a fake_run inside another's body exits only to
    // itself.
    std::jmp_buf* outer = exit_target;
    exit_target = &target;
    FakeExit result{false, 0};
    if (setjmp(target) == 0) {
        body();
    } else {
        result = {true, exit_code};
    }
    exit_target = outer;
    return result;
}

uint16_t dos_read(DosHandle h, uint8_t* buf, uint16_t n, uint16_t& got) {
    got = 0;
    const FakeFault* f = with_break(dos_fn_read, h);
    if (f) return record(dos_fn_read, h, n, fail_with(*f, dos_fn_read), 0);
    FakeHandle* fh = find(h);
    if (!fh || !allows(h, dos_access_read))
        return record(dos_fn_read, h, n, dos_err_invalid_handle, 0);
    // Returns before a fill is taken, so an empty read does not use up a scripted size.
    if (n == 0) return record(dos_fn_read, h, n, 0, 0);
    std::size_t limit = n;
    if (fh->fill_index < fh->fills.size())
        limit = std::min<std::size_t>(limit, fh->fills[fh->fill_index++]);
    auto named = open_names.find(h);
    const bool is_named = named != open_names.end();
    const uint64_t at = is_named ? named->second.position : fh->read_pos;
    // A position past the end reads nothing: with 10 bytes and position 15, pos is 10 and k is 0,
    // and the position stays 15.
    const std::size_t pos = static_cast<std::size_t>(std::min<uint64_t>(at, fh->input.size()));
    std::size_t k = std::min(limit, fh->input.size() - pos);
    for (std::size_t i = 0; i < k; ++i)
        buf[i] = static_cast<uint8_t>(fh->input[pos + i]);
    if (is_named)
        named->second.position = at + k;
    else
        fh->read_pos = pos + k;
    got = static_cast<uint16_t>(k);
    return record(dos_fn_read, h, n, 0, got);
}

uint16_t dos_write(DosHandle h, const uint8_t* buf, uint16_t n, uint16_t& written) {
    written = 0;
    const FakeFault* f = with_break(dos_fn_write, h);
    uint16_t accept = n;
    if (f && f->kind == FakeFault::short_count) {
        // A short count still returns 0; the caller can tell only by comparing `written` with n.
        accept = std::min(n, f->code);
    } else if (f && f->kind != FakeFault::break_after) {
        return record(dos_fn_write, h, n, fail_with(*f, dos_fn_write), 0);
    }
    FakeHandle* fh = find(h);
    if (!fh || !allows(h, dos_access_write))
        return record(dos_fn_write, h, n, dos_err_invalid_handle, 0);
    if (fh->short_after != UINT32_MAX) {
        // The allowance spans calls: with short_after 5, writes of 3 and 4 bytes accept 3 and then
        // 2, and later ones nothing.
        uint32_t room = fh->short_after;
        accept = static_cast<uint16_t>(std::min<uint32_t>(accept, room));
        fh->short_after -= accept;
    }
    if (auto named = open_names.find(h); named != open_names.end()) {
        // A named file: written at its position; nothing written cuts it there.
        // The file is held in memory: a write beyond 4 GiB fails.
        if (named->second.position > UINT32_MAX - accept)
            return record(dos_fn_write, h, n, dos_err_general_failure, 0);
        const auto pos = static_cast<std::size_t>(named->second.position);
        // Tests n, not accept, so a write cut short to no bytes does not truncate. With 10 bytes,
        // an empty write at position 4 leaves 4; at 15 the next line extends the file to 15 with
        // zero bytes.
        if (n == 0) fh->input.resize(std::min(pos, fh->input.size()));
        if (fh->input.size() < pos + accept) fh->input.resize(pos + accept);
        fh->input.replace(pos, accept, reinterpret_cast<const char*>(buf), accept);
        named->second.position = pos + accept;
        fh->output = fh->input;
    } else {
        fh->output.append(reinterpret_cast<const char*>(buf), accept);
    }
    written = accept;
    // Logged before the break vector is called, since that may not return.
    record(dos_fn_write, h, n, 0, written);
    if (f && f->kind == FakeFault::break_after && vectors.break_key) vectors.break_key();
    return 0;
}

uint16_t dos_is_device(DosHandle h, bool& device) {
    device = false;
    const FakeFault* f = scripted(dos_fn_ioctl, h);
    if (f) return record(dos_fn_ioctl, h, 0, fail_with(*f, dos_fn_ioctl), 0);
    FakeHandle* fh = find(h);
    if (!fh) return record(dos_fn_ioctl, h, 0, dos_err_invalid_handle, 0);
    if (fh->device_query_fails) return record(dos_fn_ioctl, h, 0, dos_err_invalid_function, 0);
    device = fh->device;
    // The count field carries the answer, 1 for a device.
    return record(dos_fn_ioctl, h, 0, 0, device);
}

uint16_t dos_close(DosHandle h) {
    const FakeFault* f = scripted(dos_fn_close, h);
    // A scripted failure leaves the handle open, still holding its slot.
    if (f) return record(dos_fn_close, h, 0, fail_with(*f, dos_fn_close), 0);
    if (h >= handle_count || !handles[h].open)
        return record(dos_fn_close, h, 0, dos_err_invalid_handle, 0);
    handles[h].open = false;
    open_names.erase(h);
    return record(dos_fn_close, h, 0, 0, 0);
}

namespace {
uint16_t open_named(const char* name, bool create, uint8_t access, uint8_t function, DosHandle& h) {
    // No handle exists yet, so a fault meant for an open needs handle -1 to match.
    const FakeFault* f = scripted(function, 0xFFFF);
    if (f) return record(function, 0, 0, fail_with(*f, function), 0);
    if (!create && !files.count(name)) return record(function, 0, 0, dos_err_file_not_found, 0);
    for (DosHandle i = dos_first_file_handle; i < handle_count; ++i) {
        if (!handles[i].open) {
            handles[i] = FakeHandle{};
            handles[i].open = true;
            open_names[i] = {name, access, 0};
            FakeHandle& file = files[name];
            // Only the contents go; fills and limits set earlier through fake_file stay in force.
            if (create) file.input.clear(), file.output.clear();
            h = i;
            return record(function, i, 0, 0, 0);
        }
    }
    return record(function, 0, 0, dos_err_too_many_open_files, 0);
}
} // namespace

uint16_t dos_open(const char* name, uint8_t access, DosHandle& h) {
    return open_named(name, false, access, dos_fn_open, h);
}
uint16_t dos_create(const char* name, DosHandle& h) {
    return open_named(name, true, dos_access_read_write, dos_fn_create, h);
}

uint16_t dos_seek(DosHandle h, int64_t offset, uint8_t whence, uint64_t& pos) {
    FakeHandle* fh = find(h);
    if (!fh) return record(dos_fn_seek, h, 0, dos_err_invalid_handle, 0);
    // A standard handle here is a stream, which cannot seek (as a pipe).
    auto named = open_names.find(h);
    if (named == open_names.end()) return record(dos_fn_seek, h, 0, dos_err_general_failure, 0);
    uint64_t& at = named->second.position;
    int64_t base = whence == dos_seek_set   ? 0
                   : whence == dos_seek_cur ? int64_t(at)
                                            : int64_t(fh->input.size());
    // A target before the start is refused and the position kept: 10 bytes, from the end, offset
    // -12 gives -2. A target past the end is allowed.
    if (base + offset < 0) return record(dos_fn_seek, h, 0, dos_err_invalid_function, 0);
    at = static_cast<uint64_t>(base + offset);
    pos = at;
    return record(dos_fn_seek, h, 0, 0, 0);
}

void dos_direct_out(uint8_t ch) {
    direct.push_back(static_cast<char>(ch));
}

void dos_exit(uint8_t code) {
    exit_code = code;
    // The code travels in exit_code, because longjmp cannot deliver 0: setjmp would return 1.
    if (exit_target) std::longjmp(*exit_target, 1);
    std::_Exit(code);
}

void dos_init() {}

void dos_get_vectors(DosVectors& out) {
    out = vectors;
}
void dos_set_vectors(const DosVectors& v) {
    vectors = v;
}

uintptr_t dos_image_base() {
    return reinterpret_cast<uintptr_t>(&image_start);
}
