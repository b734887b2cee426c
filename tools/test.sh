#!/usr/bin/env bash
# Checks the formatting, then builds and runs every test: the optimised
# build, the Debian package (lintian, installed, used and removed in a
# throwaway root), the 16-bit DOS programs in DOSBox against the optimised
# build's programs, the WebAssembly programs under Node against them too (and the web
# page in headless Chromium), the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# the same tests built with clang, the cross targets under qemu-user, the
# Windows build with its tests under Wine, then a short run of every fuzz
# target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/ensure-deps.sh tests int21 web cross windows deb
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
cmake --workflow --preset default
cmake --workflow --preset deb
bash tests/install/check_deb.sh build/deb
cmake --workflow --preset int21
cmake --workflow --preset web
cmake --workflow --preset asan
cmake --workflow --preset clang
bash tools/cross-test.sh
cmake --workflow --preset windows
CONSOLE_RT_WINEPREFIX=$PWD/build/windows/wine-prefix tools/wine-run.sh --stop
bash tools/fuzz.sh
