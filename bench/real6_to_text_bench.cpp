// Writing reals and converting them to and from double, beside the C
// library's snprintf("%.*f") and std::to_chars(double) on the same values as
// doubles. The values: 1024 Real6 of random significands with exponent bytes
// from 100 to 180 (about 2e-9 to 2e15), half of them negative, and for the
// shortest form also over every exponent byte. Each side
// converts every value once per iteration; reported is the time per value
// and, at the end, the ratios of CPU times (of the medians, when run with
// --benchmark_repetitions=N; --benchmark_enable_random_interleaving=true
// interleaves the repetitions).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "real6/real6_double.h"
#include "real6/real6_text.h"

namespace {

struct Values {
    std::vector<Real6> real6;
    std::vector<double> as_double;
};

Values make_values(int lowest, int highest) {
    Values v;
    std::mt19937_64 rng(20);
    for (int i = 0; i < 1024; ++i) {
        const uint64_t r = rng();
        Real6 x{};
        x.bytes[0] = static_cast<uint8_t>(lowest + r % (highest - lowest + 1));
        for (int k = 1; k <= 5; ++k)
            x.bytes[k] = static_cast<uint8_t>(r >> (8 * k + 8));
        v.real6.push_back(x);
        v.as_double.push_back(real6_to_double(x));
    }
    return v;
}

const Values& values() {
    static const Values v = make_values(100, 180);
    return v;
}

// The same, over every exponent byte (about 3e-39 to 2e38).
const Values& every_exponent() {
    static const Values v = make_values(1, 255);
    return v;
}

void real6_fixed(benchmark::State& state, int decimals, const Values& in = values()) {
    uint8_t out[real6_text_max];
    for (auto _ : state)
        for (Real6 x : in.real6) {
            benchmark::DoNotOptimize(real6_to_text(x, static_cast<int16_t>(decimals), out));
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}

void snprintf_fixed(benchmark::State& state, int decimals) {
    char out[400];
    for (auto _ : state)
        for (double d : values().as_double) {
            benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%.*f", decimals, d));
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}

void to_chars_shortest(benchmark::State& state, const Values& in = values()) {
    char out[64];
    for (auto _ : state)
        for (double d : in.as_double) {
            benchmark::DoNotOptimize(std::to_chars(out, out + sizeof out, d).ptr);
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}

void to_double(benchmark::State& state) {
    std::vector<double> out(1024);
    const std::vector<Real6>& in = values().real6;
    for (auto _ : state) {
        for (std::size_t i = 0; i < 1024; ++i)
            out[i] = real6_to_double(in[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}

void from_double(benchmark::State& state) {
    std::vector<Real6Result> out(1024);
    const std::vector<double>& in = values().as_double;
    for (auto _ : state) {
        for (std::size_t i = 0; i < 1024; ++i)
            out[i] = real6_from_double(in[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}

constexpr int run_count = 10;
const char* const names[run_count] = {"real6_to_text/2",
                                      "snprintf/2",
                                      "real6_to_text/10",
                                      "snprintf/10",
                                      "real6_to_text/-1",
                                      "to_chars_shortest",
                                      "real6_to_double",
                                      "real6_from_double",
                                      "real6_to_text/-1/every_exponent",
                                      "to_chars_shortest/every_exponent"};
double ns[run_count];
bool median[run_count];

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // CPU time, so that time while the core ran other work does not count;
    // with repetitions, their median.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            for (int i = 0; i < run_count; ++i)
                if (r.run_name.function_name == names[i] &&
                    (r.run_type == Run::RT_Iteration ? !median[i] : r.aggregate_name == "median")) {
                    ns[i] = r.GetAdjustedCPUTime() / 1024;
                    median[i] = r.run_type == Run::RT_Aggregate;
                }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nns/value:");
        for (int i = 0; i < run_count; ++i)
            if (seen(i)) std::printf(" %s %.2f%s", names[i], ns[i], i < run_count - 1 ? "," : "");
        std::printf("\n");
        ratio("fixed, 2 decimals:  ", 0, 1, " of snprintf (goal at most 0.5)");
        ratio("fixed, 10 decimals: ", 2, 3, " of snprintf (goal at most 0.5)");
        ratio("shortest floating:  ", 4, 5, " of to_chars (goal at most 1.0)");
        ratio("shortest floating, every exponent byte: ", 8, 9, " of to_chars");
        for (int i : {6, 7})
            if (seen(i)) std::printf("%s %.2f ns (goal at most 2 ns)\n", names[i], ns[i]);
    }

  private:
    // A row a filter left out has no time: its figures are not printed, so
    // that a partial run cannot show a goal as met.
    static bool seen(int i) { return ns[i] > 0; }
    static void ratio(const char* what, int mine, int theirs, const char* goal) {
        if (seen(mine) && seen(theirs))
            std::printf("%s%.2f%s\n", what, ns[mine] / ns[theirs], goal);
        else
            std::printf("%snot run%s\n", what, goal);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark(names[0], [](benchmark::State& s) { real6_fixed(s, 2); });
    benchmark::RegisterBenchmark(names[1], [](benchmark::State& s) { snprintf_fixed(s, 2); });
    benchmark::RegisterBenchmark(names[2], [](benchmark::State& s) { real6_fixed(s, 10); });
    benchmark::RegisterBenchmark(names[3], [](benchmark::State& s) { snprintf_fixed(s, 10); });
    benchmark::RegisterBenchmark(names[4], [](benchmark::State& s) { real6_fixed(s, -1); });
    benchmark::RegisterBenchmark(names[5], [](benchmark::State& s) { to_chars_shortest(s); });
    benchmark::RegisterBenchmark(names[6], to_double);
    benchmark::RegisterBenchmark(names[7], from_double);
    benchmark::RegisterBenchmark(names[8],
                                 [](benchmark::State& s) { real6_fixed(s, -1, every_exponent()); });
    benchmark::RegisterBenchmark(
        names[9], [](benchmark::State& s) { to_chars_shortest(s, every_exponent()); });
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
