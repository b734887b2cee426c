#!/usr/bin/env bash
# Builds the programs and runs one of them: tools/run.sh elapsed|circle|scholarship
# On a terminal the program runs through tools/cp866-term.py, which shows its
# code page 866 text on a UTF-8 terminal; CP866_RAW=1 passes the bytes as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-elapsed}
{ cmake --preset default && cmake --build --preset default --target "$program"; } >/dev/null
binary="build/default/programs/$program"
if [ -t 0 ] && [ -t 1 ] && [ -z "${CP866_RAW:-}" ]; then
  exec python3 tools/cp866-term.py "$binary"
fi
exec "$binary"
