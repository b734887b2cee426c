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
# One line before each step: "== step K of N: NAME".
steps=$(grep -c '^banner ' tools/test.sh)
step=0
banner() {
    step=$((step + 1))
    echo "== step $step of $steps: $1"
}
banner "the packages"
bash tools/ensure-deps.sh tests int21 web cross windows deb
banner "the formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
banner "the quick tests (default preset)"
cmake --workflow --preset default
banner "the Debian package (deb preset)"
cmake --workflow --preset deb
banner "the Debian package in a throwaway root"
bash tests/install/check_deb.sh build/deb
banner "DOS in DOSBox (int21 preset)"
cmake --workflow --preset int21
banner "WebAssembly under Node and Chromium (web preset)"
cmake --workflow --preset web
banner "ASan and UBSan (asan preset)"
cmake --workflow --preset asan
banner "clang (clang preset)"
cmake --workflow --preset clang
banner "the cross targets under qemu-user"
bash tools/cross-test.sh
banner "Windows under Wine (windows preset)"
cmake --workflow --preset windows
CONSOLE_RT_WINEPREFIX=$PWD/build/windows/wine-prefix tools/wine-run.sh --stop
banner "the fuzz targets"
bash tools/fuzz.sh
