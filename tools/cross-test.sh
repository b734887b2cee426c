#!/usr/bin/env bash
# Builds and tests console_rt for the cross targets, all at once: with Debian's
# cross compilers, run under qemu-user. Each target is its workflow preset
# (cmake/linux-<target>.cmake): the unit tests (GoogleTest built from its
# sources with the cross compiler), the programs' own cases and the
# installation check with its pkg-config file. Each target's output goes to
# build/<preset>.log, shown when it fails.
#
# Usage: tools/cross-test.sh [PRESET...]   (default: every linux-* target)
set -uo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
((${#presets[@]})) || presets=(linux-i686 linux-aarch64 linux-armhf linux-s390x)
mkdir -p build
# The targets share the machine's cores.
jobs=$(($(nproc) / ${#presets[@]} + 1))
pids=()
for p in "${presets[@]}"; do
    CMAKE_BUILD_PARALLEL_LEVEL=$jobs cmake --workflow --preset "$p" >"build/$p.log" 2>&1 &
    pids+=($!)
done
failed=()
for i in "${!presets[@]}"; do
    p=${presets[$i]}
    if wait "${pids[$i]}"; then
        echo "$p: $(grep -E 'tests passed' "build/$p.log" | tail -1)"
    else
        failed+=("$p")
        echo "$p: FAILED (build/$p.log)"
        tail -40 "build/$p.log"
    fi
done
((${#failed[@]} == 0))
