#!/usr/bin/env bash
# The Real6 arithmetic beside double and SoftFloat 3e in one table: builds
# real6_arith_bench in the bench and bench-portable presets, runs each build
# pinned to one core with its repetitions interleaved at random (the two
# builds take turns, RUNS times each, or run side by side on two cores), and
# prints the medians of all the
# repetitions as one Markdown table, both loop shapes, the fast build and the
# portable one side by side, with the goals against SoftFloat met or not.
#
# Usage: tools/bench-arith.sh [-c CORE[,CORE]] [-r REPS] [-n RUNS] [-t SECONDS] [-f FILTER] [-B]
#   -c CORE         the core to pin to (taskset -c; default: the last one this
#                   process may use; on a shared machine pick a free one);
#                   two cores: the fast build on the first, the portable one
#                   on the second, at the same time
#   -r REPS         repetitions of each benchmark in a run (default 7)
#   -n RUNS         runs of each build, taking turns (default 1)
#   -t SECONDS      --benchmark_min_time of each repetition (default 0.5)
#   -f FILTER       --benchmark_filter for both builds (default: every row)
#   -B              no build: run what build/bench and build/bench-portable hold
# The builds take CMAKE_BUILD_PARALLEL_LEVEL jobs (default 4). SoftFloat is
# found as the bench presets find it (CONSOLE_RT_SOFTFLOAT_DIR as a CMake
# variable or in the environment, a relative one from the folder the script
# is called in, else ../shared/anchors/softfloat-3e beside the source tree);
# the script stops when a build has none. It warns when a chosen core is
# busy. Timings are no test: tools/test.sh does not run this.
set -euo pipefail

usage() {
    sed -n '/^# Usage/,/^#   -B/p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}
refuse() {
    echo "bench-arith: $*" >&2
    exit 2
}

# The CPUs this process may run on, one a line, from a list such as 0-3,8,10-11.
allowed_cpus() {
    local list range
    list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
    IFS=, read -ra ranges <<<"$list"
    for range in "${ranges[@]}"; do
        seq "${range%-*}" "${range#*-}"
    done
}

root=$(cd "$(dirname "$0")/.." && pwd)
core=$(allowed_cpus | tail -n 1)
repetitions=7
runs=1
min_time=0.5
filter=.
build=1
while getopts "c:r:n:t:f:Bh" opt; do
    case $opt in
    c) core=$OPTARG ;;
    r) repetitions=$OPTARG ;;
    n) runs=$OPTARG ;;
    t) min_time=$OPTARG ;;
    f) filter=$OPTARG ;;
    B) build=0 ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
if [ $# != 0 ]; then
    echo "bench-arith: an argument the script does not take: '$1'" >&2
    usage
fi

positive='^[1-9][0-9]*$'
[[ $repetitions =~ $positive ]] || refuse "-r takes a positive whole number, not '$repetitions'"
[[ $runs =~ $positive ]] || refuse "-n takes a positive whole number, not '$runs'"
[[ $min_time =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ && $min_time =~ [1-9] ]] ||
    refuse "-t takes a number of seconds above zero, not '$min_time'"
[[ $core =~ ^[0-9]+(,[0-9]+)?$ ]] || refuse "-c takes a core or two cores, CORE[,CORE], not '$core'"
IFS=, read -r core_fast core_portable <<<"$core"
for c in $core_fast $core_portable; do
    allowed_cpus | grep -x "$((10#$c))" >/dev/null ||
        refuse "core $c is not one this process may run on ($(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status))"
done
[ -z "$core_portable" ] || [ "$((10#$core_fast))" != "$((10#$core_portable))" ] ||
    refuse "-c $core: two builds side by side need two different cores"

# The bench presets read a relative folder from the source tree: make it the
# caller's.
if [ -n "${CONSOLE_RT_SOFTFLOAT_DIR:-}" ] && [ "$CONSOLE_RT_SOFTFLOAT_DIR" != OFF ] &&
    [ "${CONSOLE_RT_SOFTFLOAT_DIR#/}" = "$CONSOLE_RT_SOFTFLOAT_DIR" ]; then
    export CONSOLE_RT_SOFTFLOAT_DIR="$PWD/$CONSOLE_RT_SOFTFLOAT_DIR"
fi

cd "$root"
presets=(bench bench-portable)
for preset in "${presets[@]}"; do
    if [ "$build" = 1 ]; then
        cmake --preset "$preset" >/dev/null
        cmake --build "build/$preset" --target real6_arith_bench \
            --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" >/dev/null
    fi
    # What the build holds, not what its cache asks for: the benchmark
    # compiled with SoftFloat, and SoftFloat built.
    if ! grep -q -- '-DCONSOLE_RT_SOFTFLOAT=1' "build/$preset/build.ninja" 2>/dev/null ||
        ! [ -f "build/$preset/bench/softfloat/build/Linux-x86_64-GCC/softfloat.a" ]; then
        echo "bench-arith: build/$preset has no SoftFloat 3e: give its folder with" >&2
        echo "  CONSOLE_RT_SOFTFLOAT_DIR=/path/to/softfloat-3e $0 ..." >&2
        echo "(or cmake --preset $preset -DCONSOLE_RT_SOFTFLOAT_DIR=/path/to/softfloat-3e)" >&2
        exit 1
    fi
done

# A share of a core's time spent busy over half a second, in percent.
busy_percent() {
    local a b
    a=($(sed -n "s/^cpu$1 //p" /proc/stat))
    sleep 0.5
    b=($(sed -n "s/^cpu$1 //p" /proc/stat))
    local total=0 idle i
    for i in "${!b[@]}"; do total=$((total + b[i] - a[i])); done
    idle=$((b[3] - a[3] + b[4] - a[4]))
    echo $((total > 0 ? 100 * (total - idle) / total : 0))
}
for c in $core_fast $core_portable; do
    busy=$(busy_percent "$((10#$c))")
    if [ "$busy" -gt 25 ]; then
        echo "bench-arith: core $c is $busy% busy with other work: its figures will be slow; pick a free core with -c" >&2
    fi
done

out=$(mktemp -d)
# What the table is of, read before the runs: the code they measure, and a
# failure here costs no benchmarking.
commit=$(git rev-parse --short HEAD 2>/dev/null || echo "no git checkout")
git diff --quiet HEAD -- 2>/dev/null || commit="$commit with changes"
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
cpu="$cpu (family $(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc) cores)"
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/bench/CMakeCache.txt)
compiler=$("$compiler" --version 2>/dev/null | head -n 1 || echo "${compiler:-unknown compiler}")

# The benchmarks running in the background: the script waits for them there,
# where a signal reaches it at once, and ends them however it ends.
running=()
cleanup() {
    if [ ${#running[@]} != 0 ]; then
        kill "${running[@]}" 2>/dev/null || true
        wait "${running[@]}" 2>/dev/null || true
    fi
    rm -rf "$out"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Starts one run of a build: start_bench CORE PRESET RUN. taskset becomes the
# benchmark, so that the process started is the one to end.
start_bench() {
    taskset -c "$1" "build/$2/bench/real6_arith_bench" \
        --benchmark_repetitions="$repetitions" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_min_time="$min_time" \
        --benchmark_filter="$filter" \
        --benchmark_out_format=json \
        --benchmark_out="$out/$2.$3.json" >/dev/null &
    running+=("$!")
}
# Waits for the runs started; the first to fail ends the script.
wait_benches() {
    local _
    for _ in "${running[@]}"; do
        wait -n
    done
    running=()
}
for ((run = 1; run <= runs; ++run)); do
    if [ -n "$core_portable" ]; then
        start_bench "$core_fast" bench "$run"
        start_bench "$core_portable" bench-portable "$run"
        wait_benches
    elif [ $((run % 2)) = 1 ]; then
        # Each run starts with the other build, so that neither always goes first.
        start_bench "$core" bench "$run"
        wait_benches
        start_bench "$core" bench-portable "$run"
        wait_benches
    else
        start_bench "$core" bench-portable "$run"
        wait_benches
        start_bench "$core" bench "$run"
        wait_benches
    fi
done

python3 - "$out" "$runs" "$repetitions" "$min_time" "$core" "$commit" "$cpu" "$compiler" "$filter" <<'EOF'
import glob, json, os, statistics, sys, time

out, runs, repetitions, min_time, core, commit, cpu, compiler, filter_ = sys.argv[1:]

def medians(preset):
    """ns per operation, the median of every repetition of every run."""
    times = {}
    for path in glob.glob(os.path.join(out, preset + ".*.json")):
        with open(path) as f:
            text = f.read()
        # A filter that matches nothing leaves the file empty.
        for b in json.loads(text).get("benchmarks", []) if text.strip() else []:
            if b.get("run_type") == "iteration" and b.get("items_per_second"):
                times.setdefault(b["run_name"], []).append(1e9 / b["items_per_second"])
    return {name: statistics.median(t) for name, t in times.items()}

fast, portable = medians("bench"), medians("bench-portable")
if not fast and not portable:
    sys.exit("bench-arith: no benchmark matches the filter %r" % filter_)
# row, the peer rows of double and SoftFloat, the goal against SoftFloat
rows = [("copy", None, 0), ("load_store", None, 0), ("from_int", None, 0), ("compare", None, 0)]
for shape in ("", "_chain"):
    for op, goal in (("add", 0.50), ("sub", 0.50), ("mul", 0.30), ("div", 0.40), ("sqrt", 0.80)):
        rows.append((op + shape, None, goal))
    for op in ("add", "sub", "mul", "div"):
        rows.append((op + "_checked" + shape, op + shape, 0))

def ns(m, name):
    return "%.2f" % m[name] if name in m else "–"

def ratio(m, a, b):
    return "%.2f" % (m[a] / m[b]) if a in m and b in m else "–"

def met(m, a, b, goal):
    if not goal or a not in m or b not in m:
        return "–"
    return "yes" if m[a] <= goal * m[b] else "no"

print("Real6 arithmetic beside double and SoftFloat 3e, ns per operation (CPU time): "
      "medians of %s run(s) of each build, %s repetitions of at least %s s interleaved, %s" %
      (runs, repetitions, min_time,
       "the fast build pinned to core %s, the portable one to core %s, side by side" %
       tuple(core.split(",")) if "," in core else "both builds pinned to core %s" % core))
print("%s, %s, %s, load average %s, %s" %
      (cpu, compiler, commit, " ".join(open("/proc/loadavg").read().split()[:3]),
       time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())))
print()
print("| operation | Real6 ns | `double` ns | SoftFloat ns | Real6 / SoftFloat "
      "| portable Real6 ns | its SoftFloat ns | portable / SoftFloat | goal | met (fast, portable) |")
print("|---|---|---|---|---|---|---|---|---|---|")
for name, peer, goal in rows:
    peer = peer or name
    r, d, s = "real6_" + name, "double_" + peer, "soft_" + peer
    if r not in fast and r not in portable:
        continue
    print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
        name, ns(fast, r), ns(fast, d), ns(fast, s), ratio(fast, r, s),
        ns(portable, r), ns(portable, s), ratio(portable, r, s),
        "%.2f" % goal if goal else "–",
        "–" if not goal else met(fast, r, s, goal) + ", " + met(portable, r, s, goal)))
EOF
