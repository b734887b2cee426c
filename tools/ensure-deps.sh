#!/usr/bin/env bash
# Installs the Debian packages that are missing, one group for each use:
#   tools/ensure-deps.sh [build]  building and running the programs: CMake,
#                                 Ninja, g++, Python (what tools/run.sh needs)
#   tools/ensure-deps.sh tests    the quick tests, cmake --workflow --preset
#                                 default, and the asan, clang and fuzz presets
#   tools/ensure-deps.sh int21    the 16-bit DOS build and DOSBox (int21 preset)
#   tools/ensure-deps.sh windows  MinGW-w64 and Wine (windows preset)
#   tools/ensure-deps.sh cross    the cross compilers and qemu-user
#                                 (tools/cross-test.sh)
#   tools/ensure-deps.sh web      the WebAssembly build, the page and its tests
#                                 (web preset), then npm ci for the page's
#                                 terminal and the browser tests' driver
#   tools/ensure-deps.sh bench    the benchmarks (bench presets)
#   tools/ensure-deps.sh deb      the Debian package and its check (deb preset,
#                                 tests/install/check_deb.sh)
# Several groups may be named at once; every group brings the build's too.
# One package a line; a new one goes into the first group that needs it.
set -euo pipefail
build=(
    cmake
    ninja-build
    g++
    python3
)
tests=(
    clang
    clang-format
    libclang-rt-14-dev
    libgtest-dev
    libgmock-dev
    googletest
    libgmp-dev
    valgrind
    strace
    binutils
    groff-base
    man-db
    mandoc
    pkg-config
)
int21=(
    clang
    lld
    lib32stdc++-12-dev
    dosbox
)
windows=(
    g++-mingw-w64-x86-64-posix
    wine64
    locales
)
cross=(
    qemu-user
    g++-i686-linux-gnu
    g++-aarch64-linux-gnu
    g++-arm-linux-gnueabihf
    g++-s390x-linux-gnu
    pkg-config
)
web=(
    clang
    lld
    wasi-libc
    libclang-rt-14-dev-wasm32
    libc++-14-dev-wasm32
    binaryen
    llvm-14
    nodejs
    chromium
)
bench=(
    libbenchmark-dev
)
deb=(
    dpkg-dev
    file
    lintian
    man-db
    pkg-config
)
usage() {
    echo "usage: $0 [build|tests|int21|windows|cross|web|bench|deb]..." >&2
    exit 2
}
(($#)) || set -- build
packages=("${build[@]}")
npm=
for group; do
    case $group in
    build) ;;
    tests) packages+=("${tests[@]}") ;;
    int21) packages+=("${int21[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    cross) packages+=("${cross[@]}") ;;
    web) packages+=("${web[@]}") npm=1 ;;
    bench) packages+=("${bench[@]}") ;;
    deb) packages+=("${deb[@]}") ;;
    *) usage ;;
    esac
done
missing=()
for p in "${packages[@]}"; do
    [[ " ${missing[*]} " == *" $p "* ]] && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "$(id -u)" = 0 ]; then sudo=; else sudo=sudo; fi
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
# The npm packages of package-lock.json, once for each version of it.
if [ -n "$npm" ]; then
    cd "$(dirname "$0")/.."
    # The lock file's playwright-core needs Node 20 or later; Debian 12's
    # nodejs is 18.
    node_major=$(node --version 2>/dev/null | sed -n 's/^v\([0-9]*\)\..*/\1/p')
    if [ -z "$node_major" ] || [ "$node_major" -lt 20 ]; then
        echo "ensure-deps.sh web: needs Node 20 or later (found: $(node --version 2>/dev/null || echo none));" \
            "install it from nodejs.org or NodeSource, then run this again" >&2
        exit 1
    fi
    if ! cmp -s package-lock.json node_modules/.console_rt-package-lock.json; then
        # Debian's nodejs comes without npm (NodeSource's has it inside).
        if ! command -v npm >/dev/null; then
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq npm
        fi
        PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
        cp package-lock.json node_modules/.console_rt-package-lock.json
    fi
fi
