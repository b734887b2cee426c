#!/usr/bin/env bash
# Installs the Debian packages that are missing, by group:
#   tools/ensure-deps.sh         all of them: the build, the tests and the tools
#                                (what tools/test.sh needs)
#   tools/ensure-deps.sh build   what building and running the programs needs
#                                (what tools/run.sh needs)
#   tools/ensure-deps.sh web     the WebAssembly build, the page and its tests
#                                (the web preset), then npm ci for the page's
#                                terminal and the browser tests' driver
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
    libbenchmark-dev
    libgmp-dev
    valgrind
    strace
    binutils
    groff-base
    man-db
    mandoc
    pkg-config
    lld
    dosbox
    lib32stdc++-12-dev
    googletest
    qemu-user
    g++-i686-linux-gnu
    g++-aarch64-linux-gnu
    g++-arm-linux-gnueabihf
    g++-s390x-linux-gnu
    g++-mingw-w64-x86-64-posix
    wine64
    locales
)
web=(
    wasi-libc
    libclang-rt-14-dev-wasm32
    libc++-14-dev-wasm32
    binaryen
    llvm-14
    nodejs
    chromium
)
case ${1:-all} in
build) packages=("${build[@]}") ;;
web) packages=("${build[@]}" clang lld "${web[@]}") ;;
all) packages=("${build[@]}" "${tests[@]}" "${web[@]}") ;;
*)
    echo "usage: $0 [build|web]" >&2
    exit 2
    ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    if [ "$(id -u)" = 0 ]; then sudo=; else sudo=sudo; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
# The npm packages of package-lock.json, once for each version of it.
if [ "${1:-all}" != build ]; then
    cd "$(dirname "$0")/.."
    if ! cmp -s package-lock.json node_modules/.console_rt-package-lock.json; then
        # Debian's nodejs comes without npm (NodeSource's has it inside).
        if ! command -v npm >/dev/null; then
            if [ "$(id -u)" = 0 ]; then sudo=; else sudo=sudo; fi
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq npm
        fi
        PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
        cp package-lock.json node_modules/.console_rt-package-lock.json
    fi
fi
