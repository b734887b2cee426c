// Runs a whole program on the fuzzer's bytes as standard input, through the
// platform test double, and checks that what it wrote follows the program's
// own grammar, its dialogue table (programs/<name>/dialogue.json): its
// prompts, then an answer and exit code 0, or a report whose code is the exit
// code.
//
// Input: byte 0 picks the fill size (1 to 128) and whether standard output is
// a device; the rest is standard input.
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "dialogue_table.h"
#include "rt/frame.h"
#include "tests/support/dos_fake.h"

int program_main();

namespace {

[[noreturn]] void fail(const char* what, const std::string& out, const std::string& report,
                       int code) {
    std::fprintf(stderr, "%s\nexit %d\noutput: ", what, code);
    for (unsigned char c : out)
        std::fprintf(stderr, "%02X ", c);
    std::fprintf(stderr, "\nreport: %s\n", report.c_str());
    std::abort();
}

const std::regex report_line("Runtime error (\\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}!\r\n");

// What the program's answer says of the numbers it writes, beyond the
// dialogue's form.
#if defined(PROGRAM_elapsed)
bool numbers_agree(const std::vector<long>& n) {
    // hours and minutes both come from k: hours = minutes / 60
    return n.size() == 2 && n[0] == n[1] / 60;
}
#else
bool numbers_agree(const std::vector<long>&) {
    return true;
}
#endif

// One way through the dialogue so far: the bytes of `out` it covers and the
// numbers written in them.
struct Path {
    std::size_t at;
    std::vector<long> numbers;
};

// `text` written at the end of path p, if `out` goes on with it.
bool follow(const std::string& out, const std::vector<const char*>& text, Path& p) {
    for (const char* piece : text) {
        if (piece) {
            std::string bytes(piece);
            if (out.compare(p.at, bytes.size(), bytes) != 0) return false;
            p.at += bytes.size();
            continue;
        }
        // A number: an optional minus sign and digits.
        std::size_t from = p.at;
        if (p.at < out.size() && out[p.at] == '-') ++p.at;
        std::size_t digits = p.at;
        while (p.at < out.size() && out[p.at] >= '0' && out[p.at] <= '9')
            ++p.at;
        if (p.at == digits) return false;
        p.numbers.push_back(std::stol(out.substr(from, p.at - from)));
    }
    return true;
}

// Whether `out` is a whole dialogue (true), the dialogue cut where run-time
// error `code` may end it (true), or anything else (false): a failing number
// read ends it before the read with 106, an other check with its code before
// its statement.
bool fits(const std::string& out, int code) {
    std::vector<Path> paths = {{0, {}}};
    auto cut_here = [&] {
        for (const Path& p : paths)
            if (p.at == out.size()) return true;
        return false;
    };
    for (int s = 0; s < int(dialogue_statements.size()); ++s) {
        const DialogueStatement& st = dialogue_statements[s];
        for (const DialogueCheck& c : dialogue_checks)
            if (c.before == s && code == c.code && cut_here()) return true;
        if (st.step == DialogueStep::write) {
            std::vector<Path> next;
            for (const Path& p : paths)
                for (const auto& text : st.texts) {
                    Path q = p;
                    if (follow(out, text, q)) next.push_back(q);
                }
            paths = next;
        } else if (st.step != DialogueStep::read_line && code == 106 && cut_here()) {
            return true;
        }
    }
    if (code != 0) return false;
    for (const Path& p : paths)
        if (p.at == out.size() && numbers_agree(p.numbers)) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fake_reset();
    rt_reset_cells();
    fake_handle(0).input.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    fake_handle(0).fills.assign(64, uint16_t(1 + (data[0] & 0x7F)));
    fake_handle(1).device = data[0] & 0x80;
    FakeExit e = fake_run([] { program_main(); });
    const std::string& out = fake_handle(1).output;
    const std::string& report = fake_direct_out();
    if (!e.exited) fail("the program returned without ending", out, report, -1);
    std::smatch r;
    if (!report.empty() && (!std::regex_match(report, r, report_line) || std::stoi(r[1]) != e.code))
        fail("report and exit code disagree", out, report, e.code);
    if (report.empty() != (e.code == 0))
        fail("a report exactly when the code is not 0", out, report, e.code);
    if (!fits(out, e.code)) fail("output off the program's grammar", out, report, e.code);
    return 0;
}
