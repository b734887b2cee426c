#!/usr/bin/env bash
# Builds one program and runs it: tools/run.sh [NAME], NAME one of the
# programs that programs/programs.cmake lists (the first when none is given).
# When a build tool is missing, the build's packages are installed first
# (tools/ensure-deps.sh build: CMake, Ninja, g++, Python). The build is the preset `run`, the programs alone, in build/run;
# its output goes to build/run/build.log and is shown when the build fails.
# On a terminal the program runs through tools/cp866-term.py, which shows its
# code page 866 text on a UTF-8 terminal; CP866_RAW=1 passes the bytes as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t programs < <(bash tools/programs.sh)
usage() {
    local IFS='|'
    echo "usage: tools/run.sh [${programs[*]}]" >&2
    exit 2
}
(($# <= 1)) || usage
program=${1:-${programs[0]}}
listed=
for p in "${programs[@]}"; do
    [[ $p == "$program" ]] && listed=1
done
[[ -n $listed ]] || usage
missing=
for tool in cmake ninja "${CXX:-c++}" python3; do
    command -v "$tool" >/dev/null || missing=1
done
[ -z "$missing" ] || bash tools/ensure-deps.sh build >&2
mkdir -p build/run
if ! { cmake --preset run && cmake --build --preset run --target "$program"; } >build/run/build.log; then
    cat build/run/build.log >&2
    exit 1
fi
binary="build/run/programs/$program"
if [ -t 0 ] && [ -t 1 ] && [ -z "${CP866_RAW:-}" ]; then
    exec python3 tools/cp866-term.py "$binary"
fi
exec "$binary"
