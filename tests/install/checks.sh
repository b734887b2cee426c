# Counted checks for the scripts of tests/install, sourced by them:
#   pass                     one check good
#   fail WHAT                one check failed, saying WHAT on standard error
#   finish NAME              says how many checks failed, or that all were
#                            good, and exits with 1 or 0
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
