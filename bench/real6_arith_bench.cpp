// Real6 arithmetic beside the same operations on hardware double.
//
// Loop shape, the same for both sides: a throughput loop over arrays of 1024
// independent operand pairs (a fixed random set, the doubles holding exactly
// the same values), out[i] = op(a[i], b[i]), so consecutive operations do not
// wait for each other; and for the square root also a chain, each root
// waiting for the one before. Reported: time per operation, and at the end the
// ratios of Real6 to double and to a software double-precision library.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "real6/real6.h"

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

struct Operands {
    std::vector<Real6> a, b, positive;
    std::vector<double> da, db, dpositive;
    std::vector<int32_t> ints;
    std::vector<double> dints;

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

// A chain: each operation takes an operand that waits for the result before
// it (through a zero that the compiler cannot see), as a program's dependent
// operations do. The operands are the same as the throughput loop's.
template <class T, class Op>
void latency(benchmark::State& state, const std::vector<T>& a, Op op) {
    static volatile uint8_t opaque_zero = 0;
    const uint8_t zero = opaque_zero;
    const T* __restrict pa = a.data();
    T last = pa[0];
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            last = op(pa[i], last, zero);
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Time per single operation, in nanoseconds, by benchmark name.
std::map<std::string, double> ns_per_op;

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            ns_per_op[r.benchmark_name()] = r.GetAdjustedRealTime() / count;
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // A software floating-point library's 64-bit operations in the same
        // loops, measured outside the project (built at -O2 on this machine,
        // in another run, where double division took 1.4 ns), and the goal for
        // Real6 against them. The scaled column moves those times by this run's double
        // division against that run's, for a machine that runs faster or
        // slower than it did then.
        struct Row {
            const char* name;
            double soft_ns;
            double goal;
        };
        const Row rows[] = {{"from_int", 0, 0},  {"compare", 0, 0},   {"add", 7.9, 0.50},
                            {"sub", 8.1, 0.50},  {"mul", 8.7, 0.35},  {"div", 9.3, 0.40},
                            {"sqrt", 12.9, 1.0}, {"sqrt_chain", 0, 0}};
        constexpr double soft_run_double_div_ns = 1.4;
        const auto div = ns_per_op.find("double_div");
        const bool scaled = div != ns_per_op.end(); // not when double_div was left out
        const double scale = scaled ? div->second / soft_run_double_div_ns : 1;
        std::printf("\n%-10s %9s %9s %8s %9s %8s %8s %6s\n", "operation", "real6 ns", "double ns",
                    "/double", "soft ns", "/soft", "/scaled", "goal");
        for (const Row& row : rows) {
            const auto r = ns_per_op.find(std::string("real6_") + row.name);
            const auto d = ns_per_op.find(std::string("double_") + row.name);
            if (r == ns_per_op.end() || d == ns_per_op.end()) continue;
            std::printf("%-10s %9.2f %9.2f %7.1fx", row.name, r->second, d->second,
                        r->second / d->second);
            if (row.soft_ns > 0 && scaled)
                std::printf(" %9.1f %8.2f %8.2f %6.2f", row.soft_ns, r->second / row.soft_ns,
                            r->second / (row.soft_ns * scale), row.goal);
            else if (row.soft_ns > 0)
                std::printf(" %9.1f %8.2f %8s %6.2f", row.soft_ns, r->second / row.soft_ns, "-",
                            row.goal);
            std::printf("\n");
        }
        const auto chain = ns_per_op.find("real6_sqrt_chain");
        if (chain != ns_per_op.end())
            std::printf("\nreal6_sqrt_chain: %.1f ns a root when each waits for the last (goal "
                        "30 ns)\n",
                        chain->second);
    }
};

void register_all() {
    const Operands& o = operands();
    using benchmark::RegisterBenchmark;
    using benchmark::State;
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
    RegisterBenchmark("real6_add", [&](State& s) {
        throughput<Real6, Real6Result>(s, o.a, o.b,
                                       [](Real6 x, Real6 y) { return real6_add(x, y); });
    });
    RegisterBenchmark("double_add", [&](State& s) {
        throughput<double, double>(s, o.da, o.db, [](double x, double y) { return x + y; });
    });
    RegisterBenchmark("real6_sub", [&](State& s) {
        throughput<Real6, Real6Result>(s, o.a, o.b,
                                       [](Real6 x, Real6 y) { return real6_sub(x, y); });
    });
    RegisterBenchmark("double_sub", [&](State& s) {
        throughput<double, double>(s, o.da, o.db, [](double x, double y) { return x - y; });
    });
    RegisterBenchmark("real6_mul", [&](State& s) {
        throughput<Real6, Real6Result>(s, o.a, o.b,
                                       [](Real6 x, Real6 y) { return real6_mul(x, y); });
    });
    RegisterBenchmark("double_mul", [&](State& s) {
        throughput<double, double>(s, o.da, o.db, [](double x, double y) { return x * y; });
    });
    RegisterBenchmark("real6_div", [&](State& s) {
        throughput<Real6, Real6Result>(s, o.a, o.b,
                                       [](Real6 x, Real6 y) { return real6_div(x, y); });
    });
    RegisterBenchmark("double_div", [&](State& s) {
        throughput<double, double>(s, o.da, o.db, [](double x, double y) { return x / y; });
    });
    RegisterBenchmark("real6_sqrt", [&](State& s) {
        throughput<Real6, Real6>(s, o.positive, o.positive,
                                 [](Real6 x, Real6) { return real6_sqrt(x); });
    });
    RegisterBenchmark("double_sqrt", [&](State& s) {
        throughput<double, double>(s, o.dpositive, o.dpositive,
                                   [](double x, double) { return std::sqrt(x); });
    });
    RegisterBenchmark("real6_sqrt_chain", [&](State& s) {
        latency<Real6>(s, o.positive, [](Real6 x, Real6 last, uint8_t zero) {
            x.bytes[1] ^= last.bytes[1] & zero;
            return real6_sqrt(x);
        });
    });
    RegisterBenchmark("double_sqrt_chain", [&](State& s) {
        latency<double>(s, o.dpositive, [](double x, double last, uint8_t zero) {
            return std::sqrt(x + last * zero);
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    register_all();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
