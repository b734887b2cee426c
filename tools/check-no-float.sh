#!/usr/bin/env bash
# Checks built objects or archives for floating point: an instruction that
# names a floating-point or vector register (or is an x87, VFP or AArch64
# floating-point instruction), or a call to a soft-float or libm routine.
# Prints what it finds and fails when it finds any.
#
# Usage: check-no-float.sh PROCESSOR FILE...
#   PROCESSOR  as CMake's CMAKE_SYSTEM_PROCESSOR: x86_64, i686, aarch64,
#              armv7l, s390x, ...
#   OBJDUMP, NM  the target's tools (default objdump, nm).
set -euo pipefail

if [[ $# -lt 2 ]]; then
    echo "usage: $0 PROCESSOR FILE..." >&2
    exit 2
fi
processor=$1
shift
objdump=${OBJDUMP:-objdump}
nm=${NM:-nm}

# mnemonic: extended regular expression on the mnemonic; operands: on the
# operands, without the branch targets (an address and <symbol>, where an
# address such as d4 would read as a register). No interval expressions:
# mawk, Debian's awk, has none.
case $processor in
x86_64 | amd64 | AMD64 | i?86 | x86)
    mnemonic='^f'
    operands='%([xyz]mm[0-9]|mm[0-7]|st([^a-z]|$)|k[0-7])'
    ;;
aarch64 | arm64 | ARM64)
    mnemonic='^f'
    operands='(^|[^[:alnum:]_])[bhsdqvz][0-9][0-9]?([^[:alnum:]_]|$)'
    ;;
arm*)
    mnemonic='^v'
    operands='(^|[^[:alnum:]_])[sdq][0-9][0-9]?([^[:alnum:]_]|$)'
    ;;
s390*)
    mnemonic='^$'
    operands='%[fv][0-9]'
    ;;
*)
    echo "$0: no instruction patterns for processor '$processor'" >&2
    exit 2
    ;;
esac
# Soft-float and libm routines: GCC's __addsf3, __floatsidf, __fixdfsi, ...,
# ARM's __aeabi_dadd, __aeabi_i2d, ..., and the usual libm names.
routines='^(__(add|sub|mul|div|neg|cmp|unord|eq|ne|ge|gt|le|lt|pow)[sdtx]f[23]|__(float|fix|extend|trunc)[a-z]*[sdtx]f[0-9]?'
routines+='|__aeabi_([df][a-z0-9]|[a-z]*2[df])[a-z0-9]*'
routines+='|(sqrt|cbrt|pow|exp|exp2|log|log2|log10|floor|ceil|round|lround|trunc|fabs|fmod|sin|cos|tan|atan|atan2|ldexp|frexp)[fl]?)$'

found=0
for file in "$@"; do
    hits=$("$objdump" -d --no-show-raw-insn "$file" |
        awk -v mnemonic="$mnemonic" -v operands="$operands" '
            /^[[:space:]]*[0-9a-f]+:[[:space:]]/ {
                insn = $0
                sub(/^[[:space:]]*[0-9a-f]+:[[:space:]]+/, "", insn)
                split(insn, word, /[ \t]+/)
                ops = substr(insn, length(word[1]) + 1)
                gsub(/([0-9a-f]+ )?<[^>]*>/, "", ops)
                if (word[1] ~ mnemonic || ops ~ operands) print "  " $0
            }')
    calls=$("$nm" -u "$file" | awk '{print $NF}' | grep -E "$routines" | sort -u || true)
    if [[ -n $hits || -n $calls ]]; then
        found=1
        echo "$file: floating point"
        [[ -n $hits ]] && echo "$hits" | head -20
        [[ -n $calls ]] && echo "$calls" | sed 's/^/  calls /'
    fi
done
if ((found == 0)); then
    echo "no floating point in: $*"
fi
exit $found
