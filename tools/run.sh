#!/usr/bin/env bash
# Builds the programs and runs one of them: tools/run.sh elapsed|circle|scholarship
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-elapsed}
{ cmake --preset default && cmake --build --preset default --target "$program"; } >/dev/null
exec "build/default/programs/$program"
