#!/usr/bin/env bash
# Prints the programs that programs/programs.cmake lists, one name a line, in
# its order. Fails when the list names no program. The Python side reads the same list through
# tests/python/cases/dialogue.py.
set -euo pipefail
list=$(dirname "$0")/../programs/programs.cmake
entries=$(sed -n 's/^set(CONSOLE_RT_PROGRAM_ENTRIES \([^)]*\))$/\1/p' "$list")
if [[ -z $entries ]]; then
    echo "$0: $list lists no program" >&2
    exit 1
fi
for entry in $entries; do
    echo "${entry%%:*}"
done
