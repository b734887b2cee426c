#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, with the caller's standard
# handles and exit code: wine-run.sh program.exe [arguments]
# wine-run.sh --start makes the prefix and starts its server; --stop stops it
# (it stops by itself two minutes after the last program has ended).
#
# A wine that meets the server as it stops may fail to start the program.
# Only a server idle for two minutes stops, so --start, which a test run
# calls before any program, runs a program of Wine's own and tries again
# until one ends well: from then on the server has two minutes from the end
# of each program, and a test run keeps it busy.
#
# The prefix is $CONSOLE_RT_WINEPREFIX (the test run puts it in the build
# directory), else one under $TMPDIR; it is made on first use, under a lock,
# so that parallel runs share it. The wine server is started here with its
# standard handles on /dev/null: a server started by the program's own wine
# would keep the caller's pipes open after the program has ended.
set -euo pipefail

export WINEPREFIX="${CONSOLE_RT_WINEPREFIX:-${TMPDIR:-/tmp}/console_rt-wine-$(id -u)}"
export WINEDEBUG=-all
# No Mono or Gecko installers on the first start; no debugger, which would
# turn a crash into exit code 0.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

# Debian keeps wine64 and its server in Wine's own library folder.
find_tool() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null; then command -v "$name"; return; fi
    if [ -x "/usr/lib/wine/$name" ]; then echo "/usr/lib/wine/$name"; return; fi
  done
  echo "wine-run.sh: none of $* found (tools/ensure-deps.sh installs wine64)" >&2
  exit 127
}
wine=$(find_tool wine64 wine)
server=$(find_tool wineserver64 wineserver)

# Wine's loader (built without the preloader) sits at a fixed address below
# the page Wine maps for every process at 0x7ffe0000, and the kernel starts
# its heap at a random place up to 1 GiB above it. Now and then (about one
# start in 30,000) the heap covers that page: Wine then fails to start the
# program, with exit code 1, and says why only on its error channel, which
# WINEDEBUG=-all silences. Wine and its server run without address
# randomisation, where the heap follows the loader, unless the system
# refuses that (then the rare failure remains).
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi

if [ "${1:-}" = --stop ]; then
  "$server" -k 2>/dev/null || true
  exit 0
fi

# Starts the server unless it runs; under the lock, so that parallel runs
# share one.
ensure_server() {
  {
    flock 9
    if ! "$server" -k0 2>/dev/null; then
      "${no_aslr[@]}" "$server" -p120 </dev/null >/dev/null 2>&1 9>&- || true
      # The first start makes the prefix; later ones start its services.
      # Neither may keep the lock (fd 9) or the caller's handles.
      "${no_aslr[@]}" "$wine" wineboot.exe </dev/null >/dev/null 2>&1 9>&- || true
    fi
  } 9>"$WINEPREFIX.lock"
}

mkdir -p "$WINEPREFIX"
if [ "${1:-}" = --start ]; then
  for attempt in 1 2 3; do
    ensure_server
    if "${no_aslr[@]}" "$wine" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1; then exit 0; fi
    sleep 1
  done
  echo "wine-run.sh: Wine does not start programs in $WINEPREFIX" >&2
  exit 1
fi
ensure_server
exec "${no_aslr[@]}" "$wine" "$@"
