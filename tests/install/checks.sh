# Counted checks for the scripts of tests/install, sourced by them:
#   pass                     one check good
#   fail WHAT                one check failed, saying WHAT on standard error
#   finish NAME              says how many checks failed, or that all were
#                            good, and exits with 1 or 0
#   start_checks WHAT ARGS   ARGS must be one build folder (WHAT says of
#                            which kind; else usage and exit 2); sets build,
#                            src (the source tree) and tmp (a scratch folder,
#                            removed at the end unless KEEP is set), and the
#                            C locale with 80-column manual pages
checks=0
failures=0
pass() { checks=$((checks + 1)); }
fail() {
    checks=$((checks + 1))
    failures=$((failures + 1))
    echo "FAIL: $*" >&2
}
finish() {
    if ((failures > 0)); then
        echo "$1: $failures of $checks checks failed" >&2
        exit 1
    fi
    echo "$1: all $checks checks good"
    exit 0
}
start_checks() {
    local what=$1
    shift
    if [[ $# -ne 1 || ! -f $1/CMakeCache.txt ]]; then
        echo "usage: $0 BUILD_DIR ($what)" >&2
        exit 2
    fi
    build=$(cd "$1" && pwd)
    src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    [[ -n ${KEEP:-} ]] && trap "" EXIT
    export LC_ALL=C.UTF-8 MANWIDTH=80
}
