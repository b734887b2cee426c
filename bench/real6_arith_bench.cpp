// Real6 arithmetic beside the same operations on hardware double and, when the
// build is given Berkeley SoftFloat 3e (CONSOLE_RT_SOFTFLOAT_DIR), beside
// SoftFloat's f64 operations, all on the same values in the same run.
//
// Two loop shapes, the same for every side. The throughput loop runs over
// arrays of 1024 independent operand pairs (a fixed random set: 40-bit
// significands, magnitudes 2^-30 to 2^31, the doubles holding exactly the same
// values), out[i] = op(a[i], b[i]) stored to an array, so consecutive
// operations do not wait for each other. The chain makes each operation's
// first operand wait for the result before it, as a program's dependent
// operations do. A copy row shows what storing and loading the records costs
// alone. Reported: time per operation, and at the end the ratios of Real6 to
// double and to SoftFloat, with the goals against SoftFloat. With
// --benchmark_repetitions=N the table takes each benchmark's median; with
// --benchmark_enable_random_interleaving=true as well, the repetitions of all
// the benchmarks run in a random order, so that a change in the machine's load
// falls on every side alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "real6/real6.h"

#if defined(CONSOLE_RT_SOFTFLOAT)
extern "C" {
#include <softfloat.h>
}
#endif

namespace {

constexpr int count = 1024;

double to_double(Real6 x) {
    if (x.bytes[0] == 0) return 0;
    uint64_t m = uint64_t{1} << 39;
    for (int i = 1; i <= 5; ++i)
        m |= uint64_t{x.bytes[i]} << (8 * (i - 1));
    const double v = std::ldexp(static_cast<double>(m), x.bytes[0] - 168);
    return (x.bytes[5] & 0x80) ? -v : v;
}

#if defined(CONSOLE_RT_SOFTFLOAT)
float64_t to_soft(double d) {
    float64_t f;
    std::memcpy(&f.v, &d, sizeof d);
    return f;
}
#endif

struct Operands {
    std::vector<Real6> a, b, positive;
    std::vector<double> da, db, dpositive;
    std::vector<int32_t> ints;
    std::vector<double> dints;
#if defined(CONSOLE_RT_SOFTFLOAT)
    std::vector<float64_t> sa, sb, spositive;
#endif

    Operands() {
        std::mt19937_64 rng(6);
        auto any = [&] {
            Real6 x;
            x.bytes[0] = static_cast<uint8_t>(129 - 30 + rng() % 61); // about 1e-9 to 1e9
            for (int i = 1; i <= 5; ++i)
                x.bytes[i] = static_cast<uint8_t>(rng());
            return x;
        };
        for (int i = 0; i < count; ++i) {
            a.push_back(any());
            b.push_back(any());
            Real6 p = any();
            p.bytes[5] &= 0x7F;
            positive.push_back(p);
            ints.push_back(static_cast<int32_t>(rng()) >> (rng() % 32)); // all magnitudes
            da.push_back(to_double(a.back()));
            db.push_back(to_double(b.back()));
            dpositive.push_back(to_double(p));
            dints.push_back(ints.back());
#if defined(CONSOLE_RT_SOFTFLOAT)
            sa.push_back(to_soft(da.back()));
            sb.push_back(to_soft(db.back()));
            spositive.push_back(to_soft(dpositive.back()));
#endif
        }
    }
};

const Operands& operands() {
    static const Operands o;
    return o;
}

// One output area for every benchmark, at a fixed place: where the outputs lie
// against the inputs changes the hardware loops' speed by half.
alignas(64) unsigned char output[count * 8];

template <class In, class Out, class Op>
void throughput(benchmark::State& state, const std::vector<In>& a, const std::vector<In>& b,
                Op op) {
    static_assert(sizeof(Out) <= 8);
    // Plain restrict pointers: the stores cannot alias the inputs, so neither
    // side reloads the arrays' addresses on every element.
    Out* __restrict out = reinterpret_cast<Out*>(output);
    const In* __restrict pa = a.data();
    const In* __restrict pb = b.data();
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            out[i] = op(pa[i], pb[i]);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// A chain: each operation takes a first operand that waits for the result
// before it (through a zero that the compiler cannot see), and the same
// operands as the throughput loop's.
template <class In, class Out, class Op>
void chain(benchmark::State& state, const std::vector<In>& a, const std::vector<In>& b, Op op) {
    static volatile uint64_t opaque_zero = 0;
    const uint64_t zero = opaque_zero;
    const In* __restrict pa = a.data();
    const In* __restrict pb = b.data();
    Out last{};
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            last = op(pa[i], pb[i], last, zero);
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// A chain's first operand x, made to wait for the result before it: last's
// word, and-ed with zero, flipped into x's word.
Real6 waiting_for(Real6 x, Real6 last, uint64_t zero) {
    using namespace real6_detail;
    return real6_of_bits(bits_of(x) ^ (bits_of(last) & zero));
}

Real6 value_of(Real6 x) {
    return x;
}
Real6 value_of(Real6Result r) {
    return r.value;
}

// Time per single operation, in nanoseconds, of each repetition, by benchmark
// name.
std::map<std::string, std::vector<double>> ns_per_op_runs;

// The median of a benchmark's repetitions (one without repetitions).
std::map<std::string, double> medians() {
    std::map<std::string, double> m;
    for (auto& [name, times] : ns_per_op_runs) {
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        m[name] = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }
    return m;
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                ns_per_op_runs[r.benchmark_name()].push_back(r.GetAdjustedCPUTime() / count);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::map<std::string, double> ns_per_op = medians();
        // The rows: the loads and stores, then in each loop shape every
        // operation with its goal against SoftFloat's (0 for none), and each
        // checked form beside its operation's double and SoftFloat rows.
        struct Row {
            std::string name;
            double goal;
            std::string peer;
        };
        std::vector<Row> rows;
        for (const char* name : {"copy", "load_store", "from_int", "compare"})
            rows.push_back({name, 0, name});
        const struct {
            const char* name;
            double goal;
        } goals[] = {{"add", 0.50}, {"sub", 0.50}, {"mul", 0.30}, {"div", 0.40}, {"sqrt", 0.80}};
        for (const std::string shape : {"", "_chain"}) {
            for (const auto& op : goals)
                rows.push_back({op.name + shape, op.goal, op.name + shape});
            for (const char* op : {"add", "sub", "mul", "div"})
                rows.push_back({op + ("_checked" + shape), 0, op + shape});
        }
        std::printf("\n%-17s %9s %9s %8s %9s %7s %5s\n", "operation", "real6 ns", "double ns",
                    "/double", "soft ns", "/soft", "goal");
        for (const Row& row : rows) {
            const auto r = ns_per_op.find("real6_" + row.name);
            const auto d = ns_per_op.find("double_" + row.peer);
            const auto s = ns_per_op.find("soft_" + row.peer);
            if (r == ns_per_op.end() || d == ns_per_op.end()) continue;
            std::printf("%-17s %9.2f %9.2f %7.1fx", row.name.c_str(), r->second, d->second,
                        r->second / d->second);
            if (s != ns_per_op.end()) {
                std::printf(" %9.2f %7.2f", s->second, r->second / s->second);
                if (row.goal > 0)
                    std::printf(" %5.2f%s", row.goal,
                                r->second <= row.goal * s->second ? "" : " not met");
            }
            std::printf("\n");
        }
#if !defined(CONSOLE_RT_SOFTFLOAT)
        std::printf("\nNo SoftFloat columns: this build was configured without SoftFloat 3e. Give "
                    "its folder with -DCONSOLE_RT_SOFTFLOAT_DIR=... (or CONSOLE_RT_SOFTFLOAT_DIR "
                    "in the environment) when configuring.\n");
#endif
    }
};

// Each operation on Real6, double and SoftFloat, in both loop shapes.
// ops.real6(x, y), ops.hard(x, y), ops.soft(x, y); for a root y is ignored.
template <class Real6Out, class R, class H, class S>
void register_op(const std::string& name, const std::vector<Real6>& a, const std::vector<Real6>& b,
                 const std::vector<double>& da, const std::vector<double>& db,
                 [[maybe_unused]] const void* soft_a, [[maybe_unused]] const void* soft_b, R real6,
                 H hard, [[maybe_unused]] S soft) {
    using benchmark::RegisterBenchmark;
    using benchmark::State;
    RegisterBenchmark(("real6_" + name).c_str(),
                      [&, real6](State& s) { throughput<Real6, Real6Out>(s, a, b, real6); });
    RegisterBenchmark(("double_" + name).c_str(),
                      [&, hard](State& s) { throughput<double, double>(s, da, db, hard); });
#if defined(CONSOLE_RT_SOFTFLOAT)
    const auto& sa = *static_cast<const std::vector<float64_t>*>(soft_a);
    const auto& sb = *static_cast<const std::vector<float64_t>*>(soft_b);
    RegisterBenchmark(("soft_" + name).c_str(),
                      [&, soft](State& s) { throughput<float64_t, float64_t>(s, sa, sb, soft); });
#endif
    // The chains: the result before as one word, and-ed with zero and
    // flipped into the first operand's word, the same two steps for Real6 and
    // SoftFloat (a program's own dependent operation takes the result from
    // the register it is in, as these do); for double the result times zero
    // added.
    RegisterBenchmark(("real6_" + name + "_chain").c_str(), [&, real6](State& s) {
        chain<Real6, Real6Out>(s, a, b, [real6](Real6 x, Real6 y, Real6Out last, uint64_t zero) {
            return real6(waiting_for(x, value_of(last), zero), y);
        });
    });
    RegisterBenchmark(("double_" + name + "_chain").c_str(), [&, hard](State& s) {
        chain<double, double>(s, da, db, [hard](double x, double y, double last, uint64_t zero) {
            return hard(x + last * static_cast<double>(zero), y);
        });
    });
#if defined(CONSOLE_RT_SOFTFLOAT)
    RegisterBenchmark(("soft_" + name + "_chain").c_str(), [&, soft](State& s) {
        chain<float64_t, float64_t>(
            s, sa, sb, [soft](float64_t x, float64_t y, float64_t last, uint64_t zero) {
                x.v ^= last.v & zero;
                return soft(x, y);
            });
    });
#endif
}

// A checked form, out of line as a program's own arithmetic calls it, in both
// loop shapes. The operands never overflow and no divisor is zero.
template <class C>
void register_checked(const std::string& name, const std::vector<Real6>& a,
                      const std::vector<Real6>& b, C checked) {
    using benchmark::RegisterBenchmark;
    using benchmark::State;
    RegisterBenchmark(("real6_" + name + "_checked").c_str(),
                      [&, checked](State& s) { throughput<Real6, Real6>(s, a, b, checked); });
    RegisterBenchmark(("real6_" + name + "_checked_chain").c_str(), [&, checked](State& s) {
        chain<Real6, Real6>(s, a, b, [checked](Real6 x, Real6 y, Real6 last, uint64_t zero) {
            return checked(waiting_for(x, last, zero), y);
        });
    });
}

#if defined(CONSOLE_RT_SOFTFLOAT)
#define SOFT(...) [](float64_t x, float64_t y) { return __VA_ARGS__; }
#else
#define SOFT(...) 0
#endif

void register_all() {
    const Operands& o = operands();
    using benchmark::RegisterBenchmark;
    using benchmark::State;
    // A record passed through as is: g++ copies it through the stack, several
    // times, and reads it back from there.
    RegisterBenchmark("real6_copy", [&](State& s) {
        throughput<Real6, Real6>(s, o.a, o.b, [](Real6 x, Real6) { return x; });
    });
    // A record loaded and stored as the operations load and store theirs: both
    // operands read into registers as 48-bit words, one 8-byte result stored.
    RegisterBenchmark("real6_load_store", [&](State& s) {
        throughput<Real6, Real6Result>(s, o.a, o.b, [](Real6 x, Real6 y) {
            using namespace real6_detail;
            return result_of(bits_of(x) ^ (bits_of(y) & 0xFF00));
        });
    });
    RegisterBenchmark("double_copy", [&](State& s) {
        throughput<double, double>(s, o.da, o.db, [](double x, double) { return x; });
    });
    RegisterBenchmark("double_load_store", [&](State& s) {
        throughput<double, double>(s, o.da, o.db, [](double x, double y) { return x + y; });
    });
    RegisterBenchmark("real6_from_int", [&](State& s) {
        throughput<int32_t, Real6>(s, o.ints, o.ints,
                                   [](int32_t v, int32_t) { return real6_from_int(v); });
    });
    RegisterBenchmark("double_from_int", [&](State& s) {
        throughput<int32_t, double>(s, o.ints, o.ints,
                                    [](int32_t v, int32_t) { return double(v); });
    });
    RegisterBenchmark("real6_compare", [&](State& s) {
        throughput<Real6, Real6Order>(s, o.a, o.b,
                                      [](Real6 x, Real6 y) { return real6_compare(x, y); });
    });
    RegisterBenchmark("double_compare", [&](State& s) {
        throughput<double, int>(s, o.da, o.db,
                                [](double x, double y) { return (x > y) - (x < y); });
    });
#if defined(CONSOLE_RT_SOFTFLOAT)
    const void* sa = &o.sa;
    const void* sb = &o.sb;
    const void* sp = &o.spositive;
#else
    const void* sa = nullptr;
    const void* sb = nullptr;
    const void* sp = nullptr;
#endif
    register_op<Real6Result>(
        "add", o.a, o.b, o.da, o.db, sa, sb, [](Real6 x, Real6 y) { return real6_add(x, y); },
        [](double x, double y) { return x + y; }, SOFT(f64_add(x, y)));
    register_op<Real6Result>(
        "sub", o.a, o.b, o.da, o.db, sa, sb, [](Real6 x, Real6 y) { return real6_sub(x, y); },
        [](double x, double y) { return x - y; }, SOFT(f64_sub(x, y)));
    register_op<Real6Result>(
        "mul", o.a, o.b, o.da, o.db, sa, sb, [](Real6 x, Real6 y) { return real6_mul(x, y); },
        [](double x, double y) { return x * y; }, SOFT(f64_mul(x, y)));
    register_op<Real6Result>(
        "div", o.a, o.b, o.da, o.db, sa, sb, [](Real6 x, Real6 y) { return real6_div(x, y); },
        [](double x, double y) { return x / y; }, SOFT(f64_div(x, y)));
    register_op<Real6>(
        "sqrt", o.positive, o.positive, o.dpositive, o.dpositive, sp, sp,
        [](Real6 x, Real6) { return real6_sqrt(x); }, [](double x, double) { return std::sqrt(x); },
        SOFT(((void)y, f64_sqrt(x))));
    register_checked("add", o.a, o.b, [](Real6 x, Real6 y) { return real6_add_checked(x, y); });
    register_checked("sub", o.a, o.b, [](Real6 x, Real6 y) { return real6_sub_checked(x, y); });
    register_checked("mul", o.a, o.b, [](Real6 x, Real6 y) { return real6_mul_checked(x, y); });
    register_checked("div", o.a, o.b, [](Real6 x, Real6 y) { return real6_div_checked(x, y); });
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    register_all();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
