// real6_from_text beside strtod and std::from_chars to double, on one fixed
// corpus of short decimal tokens: marks as a user types them, integers, and
// numbers with exponents. Each side converts every token of the corpus once
// per iteration; reported is the time per token and, at the end, the ratio of
// real6_from_text to each of the other two.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "real6/real6_text.h"

namespace {

std::vector<std::string> make_corpus() {
    std::mt19937 rng(4);
    auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    std::vector<std::string> corpus;
    char text[32];
    for (int i = 0; i < 1024; ++i) {
        // Drawn in a fixed order, so every compiler builds the same corpus.
        const unsigned mark = 2 + below(4);
        const unsigned shape = below(4);
        const unsigned a = below(1000000);
        const unsigned e = below(39);
        switch (i % 4) {
        case 0: // a mark with two decimals
            std::snprintf(text, sizeof text, "%u.%02u", mark, a % 100);
            break;
        case 1: // a mark with one decimal, or a whole one
            if (shape < 2)
                std::snprintf(text, sizeof text, "%u.%u", mark, a % 10);
            else
                std::snprintf(text, sizeof text, "%u", mark);
            break;
        case 2: // an integer of up to six digits, now and then negative
            std::snprintf(text, sizeof text, "%s%u", shape == 0 ? "-" : "", a);
            break;
        default: // a mantissa with an exponent
            std::snprintf(text, sizeof text, "%u.%03u%c%s%u", mark, a % 1000, shape % 2 ? 'E' : 'e',
                          shape < 2 ? "-" : "", e);
            break;
        }
        corpus.push_back(text);
    }
    return corpus;
}

const std::vector<std::string>& corpus() {
    static const std::vector<std::string> c = make_corpus();
    return c;
}

template <class Convert>
void per_token(benchmark::State& state, Convert convert) {
    const std::vector<std::string>& tokens = corpus();
    for (auto _ : state)
        for (const std::string& t : tokens)
            benchmark::DoNotOptimize(convert(t));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tokens.size()));
}

Real6Parse real6(const std::string& t) {
    return real6_from_text(reinterpret_cast<const uint8_t*>(t.data()),
                           static_cast<uint16_t>(t.size()));
}

double with_strtod(const std::string& t) {
    return std::strtod(t.c_str(), nullptr);
}

double with_from_chars(const std::string& t) {
    double d = 0;
    std::from_chars(t.data(), t.data() + t.size(), d);
    return d;
}

const char* const sides[] = {"real6_from_text", "strtod", "from_chars"};

// Nanoseconds per token of each side, in the order of `sides`.
double ns_per_token[3];

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            for (int i = 0; i < 3; ++i)
                if (r.benchmark_name() == sides[i])
                    ns_per_token[i] = r.GetAdjustedRealTime() / corpus().size();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nns/token: real6_from_text %.1f, strtod %.1f, from_chars %.1f\n",
                    ns_per_token[0], ns_per_token[1], ns_per_token[2]);
        std::printf("real6_from_text / strtod     %.2f (goal below 1)\n",
                    ns_per_token[0] / ns_per_token[1]);
        std::printf("real6_from_text / from_chars %.2f (goal at most 2)\n",
                    ns_per_token[0] / ns_per_token[2]);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark(sides[0], [](benchmark::State& s) { per_token(s, real6); });
    benchmark::RegisterBenchmark(sides[1], [](benchmark::State& s) { per_token(s, with_strtod); });
    benchmark::RegisterBenchmark(sides[2],
                                 [](benchmark::State& s) { per_token(s, with_from_chars); });
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
