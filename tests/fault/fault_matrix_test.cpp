// One program's main block under every platform fault at every call where it
// can arise, through the test double. Compiled once per program, with that
// program's main.cpp built as program_main() and its dialogue table
// (programs/<name>/dialogue.json) as dialogue_table.h.
//
// Each sweep is a countdown: for n = 1, 2, ... the n-th call of one kind (read
// on handle 0, write on handle 1) fails, once or from then on, until a run no
// longer meets the fault. Nothing about a run is written down by hand except
// the program's statement list and inputs: the expected outcome of every run is derived
// from the fault-free run of the same input (its output, and which statement
// each read and write belongs to) by the stream and frame rules:
//
//   - a failing read ends the program at the check of its read statement, with
//     the platform's code (106 instead when the token collected so far is no
//     number), and every statement before it written;
//   - on a device every write statement goes out at its end, so a failing
//     write ends the program at that statement's check, with everything before
//     it written; a short count on a device is no failure;
//   - on a file nothing goes out before the termination: its one write failing
//     in a run that would end with 0 gives that failure's code and no report,
//     a short one 101; a run that ends otherwise keeps its code and report;
//   - a break ends with 255 and no report, with whatever the stream held
//     written; the write a break cuts in before is abandoned (its bytes had
//     left the buffer); a break during the termination itself is ignored;
//   - a report exactly when the code is neither 0 nor 255 and the run is no
//     mended final-write failure, and one location per check site.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "dialogue_table.h"
#include "rt/frame.h"
#include "tests/support/dos_fake.h"

int program_main();

namespace {

enum Kind { W, R };

const std::regex integer_text(R"([+-]?([0-9]+|\$[0-9A-Fa-f]+))");
const std::regex
    real_text(R"([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]*)([Ee][+-]?([0-9]+|\$[0-9A-Fa-f]+))?)");

struct Statement {
    Kind kind;
    const std::regex* number; // a read statement that reads a number: its form
    bool branches;            // one check per answer: the input picks which
    const char* name;
};

// The first site outside the statements (dialogue_checks) that a fault-free
// run may fail at.
constexpr int other_site = 100;

struct Input {
    const char* name;
    std::string bytes; // every line ends in CR LF (see token_state)
    int code;          // how the fault-free run ends
    int fails_at;      // statement (or site) whose check reports it; -1: none
    int variant;       // which answer a branching statement writes
};

// The program's statements and inputs, from its dialogue table.
const std::vector<Statement> statements = [] {
    std::vector<Statement> out;
    for (const DialogueStatement& s : dialogue_statements)
        out.push_back({s.step == DialogueStep::write ? W : R,
                       s.step == DialogueStep::read_integer ? &integer_text
                       : s.step == DialogueStep::read_real  ? &real_text
                                                            : nullptr,
                       s.branches, s.name});
    return out;
}();
const std::vector<Input> inputs = [] {
    std::vector<Input> out;
    for (const DialogueInput& in : dialogue_inputs)
        out.push_back({in.name, in.bytes, in.code,
                       in.fails_at_check >= 0 ? other_site + in.fails_at_check : in.fails_at,
                       in.answer});
    return out;
}();

enum Fill { whole, lines, bytes }; // how the input arrives: one read, a line, a byte per read
const Fill fills[] = {whole, lines, bytes};
const char* fill_name(Fill f) {
    return f == whole ? "one read" : f == lines ? "a line per read" : "a byte per read";
}

unsigned runs_executed = 0;

struct Outcome {
    int code = -1; // -1: the main block returned instead of ending the process
    std::string out, report;
    std::vector<FakeCall> calls;
};

Outcome run(const Input& in, Fill fill, bool device, const std::vector<FakeFault>& faults) {
    ++runs_executed;
    fake_reset();
    rt_reset_cells();
    FakeHandle& stdin_h = fake_handle(0);
    stdin_h.input = in.bytes;
    if (fill == lines) {
        std::size_t from = 0;
        for (std::size_t i = 0; i < in.bytes.size(); ++i)
            if (in.bytes[i] == '\n') {
                stdin_h.fills.push_back(uint16_t(i + 1 - from));
                from = i + 1;
            }
    } else if (fill == bytes) {
        stdin_h.fills.assign(in.bytes.size() + 8, 1);
    }
    fake_handle(1).device = device;
    for (const FakeFault& f : faults)
        fake_fault(f);
    FakeExit e = fake_run([] { program_main(); });
    Outcome o;
    o.code = e.exited ? e.code : -1;
    o.out = fake_handle(1).output;
    o.report = fake_direct_out();
    o.calls = fake_calls();
    return o;
}

bool is_call(const FakeCall& c, uint8_t function) {
    return c.function == function && c.handle == (function == dos_fn_read ? 0 : 1);
}

std::size_t count_calls(const Outcome& o, uint8_t function) {
    std::size_t n = 0;
    for (const FakeCall& c : o.calls)
        n += is_call(c, function);
    return n;
}

constexpr int term = -1; // the termination's write of ConsoleOut

// The fault-free run of one input, and where each of its calls belongs.
struct Model {
    Outcome base;
    std::vector<int> read_stmt;          // statement of each read
    std::vector<std::size_t> read_start; // input bytes delivered before that statement's first read
    std::vector<std::size_t> delivered;  // input bytes delivered before each read
    std::vector<int> write_stmt;         // statement of each write (term: the last)
    std::vector<std::string> written;    // bytes of each write
    std::vector<int> device_write_stmt;  // the same for standard output a device
    std::vector<std::string> device_written;
};

int next_of(int pos, Kind k) {
    for (int s = pos + 1; s < int(statements.size()); ++s)
        if (statements[s].kind == k) return s;
    return int(statements.size());
}

Model model_of(const Input& in, Fill fill, bool device) {
    Model m;
    m.base = run(in, fill, device, {});
    Outcome dev = device ? m.base : run(in, fill, true, {});
    // Walk the device run: each write statement is one write at its end, and
    // no two read statements follow each other, so the calls place themselves.
    int pos = -1;
    std::size_t got = 0, out_at = 0;
    std::size_t writes = count_calls(dev, dos_fn_write), seen_writes = 0;
    for (const FakeCall& c : dev.calls) {
        if (is_call(c, dos_fn_read)) {
            if (pos < 0 || statements[pos].kind != R) {
                pos = next_of(pos, R);
                m.read_start.push_back(got);
            } else {
                m.read_start.push_back(m.read_start.back());
            }
            m.read_stmt.push_back(pos);
            m.delivered.push_back(got);
            got += c.count;
        } else if (is_call(c, dos_fn_write)) {
            ++seen_writes;
            int s = term;
            if (seen_writes < writes) s = pos = next_of(pos, W);
            m.device_write_stmt.push_back(s);
            m.device_written.push_back(dev.out.substr(out_at, c.count));
            out_at += c.count;
        }
    }
    if (device) {
        m.write_stmt = m.device_write_stmt;
        m.written = m.device_written;
    } else {
        m.write_stmt = {term};
        m.written = {m.base.out};
    }
    return m;
}

// The output of every statement before s, as the device run wrote it.
std::string before(const Model& m, int s) {
    std::string out;
    for (std::size_t i = 0; i < m.device_write_stmt.size(); ++i)
        if (m.device_write_stmt[i] != term && m.device_write_stmt[i] < s)
            out += m.device_written[i];
    return out;
}

int site_key(int s, const Input& in) {
    if (s >= other_site) return 1000 + s;
    return s * 10 + (statements[s].branches ? in.variant : 0);
}

std::string site_name(int key) {
    if (key >= 1000) return dialogue_checks[key - 1000 - other_site].name;
    return statements[key / 10].name + (key % 10 ? " #" + std::to_string(key % 10) : std::string());
}

constexpr int no_report = -2;
constexpr int base_report = -3;

struct Expected {
    int code;
    int report; // a site key, no_report or base_report
    std::string out;
};

Expected baseline(const Model& m) {
    return {m.base.code, base_report, m.base.out};
}

// The run that fails at the check of statement s with code.
Expected fails_at(const Model& m, const Input& in, int s, int code) {
    return {code, site_key(s, in), before(m, s)};
}

// The termination's write failing with code: the mended end.
Expected final_write_fails(const Model& m, int code, std::string out) {
    bool would_succeed = m.base.code == 0 && m.base.report.empty();
    if (would_succeed) return {code, no_report, out};
    return {m.base.code, base_report, out};
}

// Whether the token that a read statement has collected when its read n fails
// is no number (then the statement ends with 106, not the platform's code).
// Lines end in CR LF, so a statement that starts on leftover bytes of an
// earlier fill finishes its token there, and a read in the middle of a token
// continues from the bytes the statement's own first read began at.
bool cut_token_is_no_number(const Model& m, const Input& in, std::size_t n) {
    int s = m.read_stmt[n - 1];
    if (!statements[s].number) return false;
    std::string token;
    bool ended = false;
    for (std::size_t i = m.read_start[n - 1]; i < m.delivered[n - 1] && !ended; ++i) {
        unsigned char b = in.bytes[i];
        if (b > 0x20)
            token += char(b);
        else if (!token.empty())
            ended = true;
    }
    return !ended && !token.empty() && !std::regex_match(token, *statements[s].number);
}

const std::regex report_form("Runtime error (\\d{3}) at ([0-9A-F]{4}:[0-9A-F]{4})!\r\n");

// Where each check site reported, over all runs of a test.
struct Sites {
    std::map<int, std::set<std::string>> at;

    void expect_one_location_each() const {
        std::map<std::string, int> owner;
        for (const auto& [key, locations] : at) {
            EXPECT_EQ(locations.size(), 1u) << site_name(key) << " reported at several locations";
            for (const std::string& l : locations) {
                auto [it, fresh] = owner.emplace(l, key);
                EXPECT_TRUE(fresh)
                    << site_name(key) << " and " << site_name(it->second) << " both report " << l;
            }
        }
    }
};

std::string shown(const std::string& bytes) {
    std::string s;
    char hex[8];
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            s += char(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        }
    }
    return '"' + s + '"';
}

void expect_outcome(const Outcome& o, const Expected& e, const Model& m, Sites& sites,
                    const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(o.code, e.code);
    EXPECT_EQ(o.out, e.out) << "output " << shown(o.out) << "\nexpected " << shown(e.out);
    if (e.report == no_report) {
        EXPECT_EQ(o.report, "") << "no report";
    } else if (e.report == base_report) {
        EXPECT_EQ(o.report, m.base.report) << "the fault-free run's report";
    } else {
        std::smatch r;
        if (!std::regex_match(o.report, r, report_form)) {
            ADD_FAILURE() << "no report line: " << shown(o.report);
            return;
        }
        EXPECT_EQ(std::stoi(r[1]), e.code % 256) << "report code";
        sites.at[e.report].insert(r[2]);
    }
}

std::string describe(const Input& in, Fill fill, bool device, const char* fault, bool persistent,
                     unsigned n) {
    return std::string("input \"") + in.name + "\", " + fill_name(fill) + ", standard output " +
           (device ? "a device" : "a file") + ": " + fault + " at call " + std::to_string(n) +
           (persistent ? " and every later one" : " only");
}

// The countdown: fails the n-th call of `function` for n = 1, 2, ... until a
// run does not meet the fault, checking each run against expect(model, n).
// Returns the number of calls at which the fault was met.
template <class Expect>
unsigned countdown(const Input& in, Fill fill, bool device, FakeFault fault, const char* name,
                   const std::vector<FakeFault>& also, Expect expect, Sites& sites,
                   const Model& m) {
    // What a run that does not meet the fault gives.
    Outcome ref = also.empty() ? m.base : run(in, fill, device, also);
    std::size_t calls = count_calls(ref, fault.function);
    for (unsigned n = 1;; ++n) {
        if (n > calls + 8) {
            ADD_FAILURE() << describe(in, fill, device, name, fault.persistent, n)
                          << ": still met after more calls than the fault-free run makes";
            return n;
        }
        fault.nth = n;
        std::vector<FakeFault> faults = also;
        faults.push_back(fault);
        Outcome o = run(in, fill, device, faults);
        std::string what = describe(in, fill, device, name, fault.persistent, n);
        Expected e = expect(n);
        expect_outcome(o, e, m, sites, what);
        bool met = count_calls(o, fault.function) >= n || o.code != ref.code || o.out != ref.out ||
                   o.report != ref.report;
        if (!met) {
            // Not met: the run is the fault-free one, and the countdown ends
            // right after the last call the fault-free run makes.
            EXPECT_EQ(n, calls + 1) << what;
            return n - 1;
        }
    }
}

void add_base_site(const Input& in, const Model& m, Sites& sites) {
    std::smatch r;
    if (in.fails_at >= 0 && std::regex_match(m.base.report, r, report_form))
        sites.at[site_key(in.fails_at, in)].insert(r[2]);
}

// The fault-free runs themselves: how they end, and the same calls whatever
// standard output is.
TEST(FaultMatrix, FaultFreeRunsAreTheModel) {
    for (const Input& in : inputs)
        for (Fill fill : fills) {
            SCOPED_TRACE(std::string(in.name) + ", " + fill_name(fill));
            Model file = model_of(in, fill, false), dev = model_of(in, fill, true);
            EXPECT_EQ(file.base.code, in.code);
            EXPECT_EQ(dev.base.code, in.code);
            EXPECT_EQ(file.base.out, dev.base.out) << "a device and a file receive the same bytes";
            EXPECT_EQ(file.base.report, dev.base.report);
            EXPECT_EQ(in.fails_at < 0, file.base.report.empty());
            EXPECT_EQ(file.read_stmt, dev.read_stmt) << "reads do not depend on standard output";
            EXPECT_EQ(count_calls(file.base, dos_fn_write), 1u)
                << "a file is written once, at the end";
            for (std::size_t i = 0; i < dev.device_write_stmt.size(); ++i) {
                int s = dev.device_write_stmt[i];
                if (s == term) {
                    EXPECT_EQ(i + 1, dev.device_write_stmt.size()) << "the termination writes last";
                    EXPECT_EQ(dev.device_written[i], "") << "nothing waits at the end on a device";
                } else {
                    ASSERT_LT(s, int(statements.size())) << "more writes than write statements";
                    EXPECT_NE(dev.device_written[i], "") << statements[s].name;
                }
            }
        }
}

struct FaultKind {
    const char* name;
    FakeFault::Kind kind;
    uint16_t code;     // what the double is told
    int expected_code; // what the run ends with
};

// EBADF, EISDIR and EIO as the platform layer maps them.
const FaultKind read_faults[] = {
    {"read fails with 6 (invalid handle)", FakeFault::error, 6, 6},
    {"read fails with 5 (access denied)", FakeFault::error, 5, 5},
    {"read fault on the device (161)", FakeFault::device_error, 11, 161},
};

void sweep_read_faults(Sites& sites, unsigned& positions) {
    for (const Input& in : inputs)
        for (Fill fill : fills)
            for (bool device : {true, false}) {
                Model m = model_of(in, fill, device);
                add_base_site(in, m, sites);
                for (const FaultKind& k : read_faults)
                    for (bool persistent : {false, true}) {
                        FakeFault f{dos_fn_read, 0, 0, persistent, k.kind, k.code};
                        positions += countdown(
                            in, fill, device, f, k.name, {},
                            [&](unsigned n) {
                                if (n > m.read_stmt.size()) return baseline(m);
                                int code = cut_token_is_no_number(m, in, n) ? 106 : k.expected_code;
                                return fails_at(m, in, m.read_stmt[n - 1], code);
                            },
                            sites, m);
                    }
            }
}

const FaultKind write_faults[] = {
    {"write fault on the device (160)", FakeFault::device_error, 10, 160},
    {"write fails with 6 (standard output closed)", FakeFault::error, 6, 6},
    {"short write of 0 bytes", FakeFault::short_count, 0, 0},
    {"short write of 1 byte", FakeFault::short_count, 1, 0},
    {"short write of 7 bytes", FakeFault::short_count, 7, 0},
};

void sweep_write_faults(Sites& sites, unsigned& positions) {
    for (const Input& in : inputs)
        for (Fill fill : {whole, lines})
            for (bool device : {true, false}) {
                Model m = model_of(in, fill, device);
                add_base_site(in, m, sites);
                for (const FaultKind& k : write_faults)
                    for (bool persistent : {false, true}) {
                        FakeFault f{dos_fn_write, 1, 0, persistent, k.kind, k.code};
                        positions += countdown(
                            in, fill, device, f, k.name, {},
                            [&](unsigned n) {
                                if (n > m.write_stmt.size()) return baseline(m);
                                int s = m.write_stmt[n - 1];
                                if (k.kind == FakeFault::short_count) {
                                    // Every write met keeps only its first bytes.
                                    std::string out;
                                    bool cut = false;
                                    for (std::size_t i = 0; i < m.written.size(); ++i) {
                                        bool met = i + 1 == n || (persistent && i + 1 > n);
                                        std::string w =
                                            met ? m.written[i].substr(0, k.code) : m.written[i];
                                        cut = cut ||
                                              (met && w.size() < m.written[i].size() && !device);
                                        out += w;
                                    }
                                    if (cut) return final_write_fails(m, 101, out);
                                    return Expected{m.base.code, base_report, out};
                                }
                                if (s == term)
                                    return final_write_fails(m, k.expected_code,
                                                             device ? m.base.out : "");
                                std::string out;
                                for (unsigned i = 0; i + 1 < n; ++i)
                                    out += m.written[i];
                                return Expected{k.expected_code, site_key(s, in), out};
                            },
                            sites, m);
                    }
            }
}

TEST(FaultMatrix, ReadFaultsAtEveryRead) {
    Sites sites;
    unsigned positions = 0;
    sweep_read_faults(sites, positions);
    sites.expect_one_location_each();
    std::printf("read faults: %u positions met, %u runs\n", positions, runs_executed);
}

TEST(FaultMatrix, WriteFaultsAtEveryWrite) {
    Sites sites;
    unsigned positions = 0;
    sweep_write_faults(sites, positions);
    sites.expect_one_location_each();
    std::printf("write faults: %u positions met, %u runs\n", positions, runs_executed);
}

// The break key before every read and every write.
TEST(FaultMatrix, BreakBeforeEveryRequest) {
    Sites sites;
    unsigned positions = 0;
    for (const Input& in : inputs)
        for (Fill fill : fills)
            for (bool device : {true, false}) {
                Model m = model_of(in, fill, device);
                for (bool persistent : {false, true}) {
                    FakeFault r{dos_fn_read, 0, 0, persistent, FakeFault::break_key, 0};
                    positions += countdown(
                        in, fill, device, r, "break before the read", {},
                        [&](unsigned n) {
                            if (n > m.read_stmt.size()) return baseline(m);
                            return Expected{255, no_report, before(m, m.read_stmt[n - 1])};
                        },
                        sites, m);
                    FakeFault w{dos_fn_write, 1, 0, persistent, FakeFault::break_key, 0};
                    positions += countdown(
                        in, fill, device, w, "break before the write", {},
                        [&](unsigned n) {
                            // Also the termination's write: the break ends
                            // the run at once, that write abandoned.
                            if (n > m.write_stmt.size()) return baseline(m);
                            std::string out;
                            for (unsigned i = 0; i + 1 < n; ++i)
                                out += m.written[i];
                            return Expected{255, no_report, out};
                        },
                        sites, m);
                }
            }
    std::printf("breaks: %u positions met, %u runs\n", positions, runs_executed);
}

// A run that ends at a failing read, or at a break, keeps its code (and its
// report) when the final write to a file fails too; the fault-free run then
// takes the failing write's code.
TEST(FaultMatrix, FailingFinalWriteAfterEveryReadFault) {
    Sites sites;
    unsigned positions = 0;
    const FaultKind kinds[] = {
        read_faults[0],
        read_faults[2],
        {"break before the read", FakeFault::break_key, 0, 255},
    };
    const FaultKind final_writes[] = {
        write_faults[0], write_faults[1], {"final write short", FakeFault::short_count, 3, 101}};
    for (const Input& in : inputs)
        for (Fill fill : fills) {
            Model m = model_of(in, fill, false);
            add_base_site(in, m, sites);
            for (const FaultKind& w : final_writes) {
                FakeFault final_write{dos_fn_write, 1, 1, true, w.kind, w.code};
                for (const FaultKind& k : kinds) {
                    std::string name = std::string(k.name) + ", and " + w.name;
                    FakeFault f{dos_fn_read, 0, 0, false, k.kind, k.code};
                    positions += countdown(
                        in, fill, false, f, name.c_str(), {final_write},
                        [&](unsigned n) {
                            if (n > m.read_stmt.size()) {
                                std::string out = w.kind == FakeFault::short_count
                                                      ? m.base.out.substr(0, w.code)
                                                      : "";
                                return final_write_fails(m, w.expected_code, out);
                            }
                            int s = m.read_stmt[n - 1];
                            std::string out = before(m, s);
                            out = w.kind == FakeFault::short_count ? out.substr(0, w.code) : "";
                            if (k.kind == FakeFault::break_key)
                                return Expected{255, no_report, out};
                            int code = cut_token_is_no_number(m, in, n) ? 106 : k.expected_code;
                            return Expected{code, site_key(s, in), out};
                        },
                        sites, m);
                }
            }
        }
    sites.expect_one_location_each();
    std::printf("final write after read faults: %u positions met, %u runs\n", positions,
                runs_executed);
}

// All the sweeps together: every check site reports one location of its own.
TEST(FaultMatrix, EveryCheckSiteHasOneLocation) {
    Sites sites;
    unsigned positions = 0;
    sweep_read_faults(sites, positions);
    sweep_write_faults(sites, positions);
    sites.expect_one_location_each();
    std::set<int> met;
    for (const auto& [key, _] : sites.at)
        if (key < 1000) met.insert(key / 10);
    for (int s = 0; s < int(statements.size()); ++s)
        EXPECT_TRUE(met.count(s)) << statements[s].name << " never met a fault";
    std::printf("%zu check sites, %u runs\n", sites.at.size(), runs_executed);
}

// A failing device query is not reported: standard output is then a file.
TEST(FaultMatrix, FailingDeviceQueryMeansFileBehaviour) {
    Sites sites;
    for (const Input& in : inputs)
        for (const FaultKind& k : {write_faults[0], write_faults[1]}) {
            Model file = model_of(in, lines, false);
            Outcome o = run(in, lines, true, {{dos_fn_ioctl, 1, 1, true, k.kind, k.code}});
            expect_outcome(o, baseline(file), file, sites,
                           std::string(in.name) + ": device query: " + k.name);
            EXPECT_EQ(count_calls(o, dos_fn_write), 1u) << in.name;
        }
}

} // namespace
