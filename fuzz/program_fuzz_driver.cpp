// Runs a whole program on the fuzzer's bytes as standard input, through the
// platform test double, and checks that what it wrote follows the program's
// own grammar: its prompts, then an answer and exit code 0, or a report whose
// code is the exit code.
//
// Input: byte 0 picks the fill size (1 to 128) and whether standard output is
// a device; the rest is standard input.
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "tests/support/dos_fake.h"

int program_main();

namespace {

std::string cp866(const char* utf8) {
    // The programs' texts hold ASCII and Russian letters only.
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        if (*p < 0x80) {
            out += char(*p++);
            continue;
        }
        unsigned cp = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
        p += 2;
        unsigned b = cp <= 0x42F   ? 0x80 + cp - 0x410
                     : cp <= 0x43F ? 0xA0 + cp - 0x430
                                   : 0xE0 + cp - 0x440;
        out += char(b);
    }
    return out;
}

[[noreturn]] void fail(const char* what, const std::string& out, const std::string& report,
                       int code) {
    std::fprintf(stderr, "%s\nexit %d\noutput: ", what, code);
    for (unsigned char c : out)
        std::fprintf(stderr, "%02X ", c);
    std::fprintf(stderr, "\nreport: %s\n", report.c_str());
    std::abort();
}

const std::regex report_line("Runtime error (\\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}!\r\n");

// Whether `out` is a whole dialogue (true), the dialogue cut where run-time
// error `code` may end it (true), or anything else (false).
#if defined(PROGRAM_elapsed)
bool fits(const std::string& out, int code) {
    static const std::string prompt = cp866("Введите число секунд k=");
    static const std::regex answer(prompt + "\r\n" + cp866("Прошло ") + "(-?\\d+)" +
                                   cp866(" часов и ") + "(-?\\d+)" + cp866(" минут") + "\r\n");
    if (code == 106) return out == prompt;
    std::smatch m;
    // hours and minutes both come from k: hours = minutes / 60
    return code == 0 && std::regex_match(out, m, answer) && std::stol(m[1]) == std::stol(m[2]) / 60;
}
#elif defined(PROGRAM_circle)
bool fits(const std::string& out, int code) {
    static const std::string steps[] = {cp866("Введите координаты первой точки:") + "\r\n",
                                        "x1=",
                                        "y1=",
                                        cp866("Введите координаты второй точки:") + "\r\n",
                                        "x2=",
                                        "y2=",
                                        "\r\n"};
    std::string text;
    for (int k = 0; k < 7; ++k) {
        text += steps[k];
        if (out == text)
            return (code == 106 && k >= 1 && k != 3 && k < 6) || (code == 207 && k == 6);
    }
    return code == 0 && (out == text + cp866("Точки лежат на одной окружности") + "\r\n" ||
                         out == text + cp866("Точки не лежат на одной окружности") + "\r\n");
}
#elif defined(PROGRAM_scholarship)
bool fits(const std::string& out, int code) {
    static const std::string prompt = cp866("Введите средний балл студента S=");
    if (code == 106) return out == prompt;
    return code == 0 &&
           (out == prompt + "\r\n" + cp866("Стипендия студента - повышенная!") + "\r\n" ||
            out == prompt + "\r\n" + cp866("Стипендия студента - обыкновенная") + "\r\n" ||
            out == prompt + "\r\n" + cp866("Стипендия студента - нулевая:(") + "\r\n");
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fake_reset();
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
