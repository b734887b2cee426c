#!/usr/bin/env bash
# Installs the Debian packages that are missing, by group:
#   tools/ensure-deps.sh         all of them: the build, the tests and the tools
#                                (what tools/test.sh needs)
#   tools/ensure-deps.sh build   what building and running the programs needs
#                                (what tools/run.sh needs)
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
)
case ${1:-all} in
build) packages=("${build[@]}") ;;
all) packages=("${build[@]}" "${tests[@]}") ;;
*)
    echo "usage: $0 [build]" >&2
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
