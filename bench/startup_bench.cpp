// A whole run as a process, input and output redirected to files: elapsed,
// and circle with its two square roots, beside a minimal program that makes
// the system calls of an elapsed run. Each iteration spawns the program and
// waits for it; the peak resident memory of the child is reported as a
// counter (KiB).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string dir_of_self() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    path[n > 0 ? n : 0] = 0;
    std::string p(path);
    return p.substr(0, p.rfind('/'));
}

void spawn_run(benchmark::State& state, const std::string& program,
               const std::string& input = "3700\r\n\r\n") {
    const std::string in = "/tmp/console_rt_startup_in." + std::to_string(getpid());
    const int fd = open(in.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool written =
        fd >= 0 && write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    if (fd >= 0 && close(fd) != 0) written = false;
    if (!written) {
        state.SkipWithError(("cannot write " + in).c_str());
        unlink(in.c_str());
        return;
    }
    long max_rss = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/tmp/console_rt_startup_out",
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid;
        if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ) != 0) {
            state.SkipWithError(("cannot run " + program).c_str());
            break;
        }
        int status;
        rusage ru;
        wait4(pid, &status, 0, &ru);
        posix_spawn_file_actions_destroy(&fa);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError((program + " did not end with exit code 0").c_str());
            break;
        }
        if (ru.ru_maxrss > max_rss) max_rss = ru.ru_maxrss;
    }
    state.counters["max_rss_KiB"] = double(max_rss);
    unlink(in.c_str());
}

void BM_elapsed_run(benchmark::State& state) {
    spawn_run(state, dir_of_self() + "/../programs/elapsed");
}
// circle: two points, two square roots, then the closing Enter.
void BM_circle_run(benchmark::State& state) {
    spawn_run(state, dir_of_self() + "/../programs/circle", "3\r\n4\r\n5\r\n0\r\n\r\n");
}
void BM_minimal_run(benchmark::State& state) {
    spawn_run(state, dir_of_self() + "/minimal_program");
}

BENCHMARK(BM_elapsed_run)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_circle_run)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_minimal_run)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
