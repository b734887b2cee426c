// Text streams against the C and C++ libraries on the same files in the same
// run: reading 10^6 integers (one a line) and writing 10^6 integers, in the
// streams' own 128-byte blocks and through a caller's larger buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

#include "dos/dos.h"
#include "rt/frame.h"
#include "rt/text_stream.h"

namespace {

constexpr int count = 1000000;

// The input file: count integers of mixed sizes and signs, one a line, CR LF.
const std::string& input_file() {
    static std::string path = [] {
        std::string p = "/tmp/console_rt_bench_ints." + std::to_string(getpid());
        FILE* f = std::fopen(p.c_str(), "wb");
        uint32_t x = 12345;
        for (int i = 0; i < count; ++i) {
            x = x * 1103515245u + 12345u;
            int v = static_cast<int>(x >> 8) % 200000 - 100000;
            std::fprintf(f, "%d\r\n", v);
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

// ConsoleIn over standard input redirected from the file, as a program reads it.
void BM_read_text_stream(benchmark::State& state) {
    int fd = open(input_file().c_str(), O_RDONLY);
    int saved = dup(0);
    dup2(fd, 0);
    static const uint8_t no_name[1] = {0};
    for (auto _ : state) {
        uint64_t at = 0;
        dos_seek(0, 0, dos_seek_set, at);
        text_bind(ConsoleIn, no_name);
        text_open_read(ConsoleIn);
        int64_t sum = 0;
        for (int i = 0; i < count; ++i) {
            sum += text_read_int(ConsoleIn);
            text_read_ln(ConsoleIn);
        }
        text_close(ConsoleIn);
        if (io_result != 0) state.SkipWithError("io_result");
        benchmark::DoNotOptimize(sum);
    }
    dup2(saved, 0);
    close(saved);
    close(fd);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_read_fscanf(benchmark::State& state) {
    for (auto _ : state) {
        FILE* f = std::fopen(input_file().c_str(), "rb");
        int64_t sum = 0;
        int v;
        for (int i = 0; i < count && std::fscanf(f, "%d", &v) == 1; ++i)
            sum += v;
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_read_cin(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(input_file(), std::ios::binary);
        std::cin.rdbuf(in.rdbuf()); // std::cin >> over the same file
        int64_t sum = 0;
        int v;
        for (int i = 0; i < count && (std::cin >> v); ++i)
            sum += v;
        std::cin.rdbuf(nullptr);
        std::cin.clear();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

const std::string out_path = "/tmp/console_rt_bench_out." + std::to_string(getpid());

// ConsoleOut over standard output redirected to the file, as a program
// writes: in 128-byte blocks (range 0), or through a caller's buffer of that
// many bytes.
void BM_write_text_stream(benchmark::State& state) {
    static const uint8_t no_name[1] = {0};
    static uint8_t callers[65535];
    const auto size = static_cast<uint16_t>(state.range(0));
    int saved = dup(1);
    for (auto _ : state) {
        int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
        text_bind(ConsoleOut, no_name);
        if (size != 0) text_set_buffer(ConsoleOut, callers, size);
        text_open_write(ConsoleOut);
        for (int i = 0; i < count; ++i) {
            text_write_int(ConsoleOut, i - count / 2, 0);
            text_write_ln(ConsoleOut);
        }
        text_close(ConsoleOut);
        if (io_result != 0) state.SkipWithError("io_result");
    }
    dup2(saved, 1);
    close(saved);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_write_printf(benchmark::State& state) {
    for (auto _ : state) {
        FILE* f = std::fopen(out_path.c_str(), "wb");
        for (int i = 0; i < count; ++i)
            std::fprintf(f, "%d\r\n", i - count / 2);
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_read_text_stream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_fscanf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_cin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_write_text_stream)->Arg(0)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_write_printf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(input_file().c_str());
    std::remove(out_path.c_str());
}
