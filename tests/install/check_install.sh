#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and checks what a user and a
# developer get from it:
#   - the version is the same in project(), the package version file, the
#     pkg-config file and CHANGELOG.md;
#   - each chief header compiles on its own from the installed include dir;
#   - the example builds against the installed package with find_package and
#     with pkg-config, and both binaries give the expected bytes and exit codes,
#     including run-time error reports whose locations lead to the right source
#     lines through addr2line;
#   - a consumer's main block keeps a call of its own at each check site, and
#     a call that ends a function reports its own location, built by the
#     build's compiler and natively by the other one too, with find_package
#     and with pkg-config;
#   - every manual page renders through groff and man -l without a warning
#     (and mandoc -T lint, where mandoc is installed), the installed pages are
#     found by man, and each program page quotes that program's real output,
#     its run-time error reports with the location written as SSSS:OOOO, whose
#     real locations lead to the statements the pages name;
#   - what README.md, docs/ and the pages quote from a build (sessions, the example
#     tables, sizes, the source line of a location) holds for this build
#     (check_docs.py), and docs/install.md's table of installed folders is the
#     installed tree.
#
# Usage: check_install.sh BUILD_DIR
# For another compiler or target: CXX (default g++), CONSOLE_RT_TOOLCHAIN_FILE
# (passed to the example's CMake build), CONSOLE_RT_EMULATOR (the command that
# runs a built binary, e.g. "qemu-s390x -L /usr/s390x-linux-gnu"), ADDR2LINE
# and OBJDUMP (default addr2line and objdump).
set -uo pipefail
# shellcheck source=tests/install/checks.sh
source "$(dirname "$0")/checks.sh"
start_checks "a configured and built tree" "$@"

prefix=$tmp/prefix

cxx=${CXX:-g++}
addr2line=${ADDR2LINE:-addr2line}
read -r -a emulator <<<"${CONSOLE_RT_EMULATOR:-}"
if [[ -n ${CONSOLE_RT_TOOLCHAIN_FILE:-} ]]; then
    example_compiler=(-DCMAKE_TOOLCHAIN_FILE="$CONSOLE_RT_TOOLCHAIN_FILE")
else
    example_compiler=(-DCMAKE_CXX_COMPILER="$cxx")
fi


if ! cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi

# Every program that programs/programs.cmake lists is built, installed and
# has its page.
mapfile -t programs < <(bash "$src/tools/programs.sh")
((${#programs[@]})) && pass || fail "programs/programs.cmake lists no program"

# --- Layout -------------------------------------------------------------------
pc=$(find "$prefix" -name console_rt.pc -print -quit)
config=$(find "$prefix" -name console_rtConfig.cmake -print -quit)
[[ -n $pc ]] && pass || fail "console_rt.pc not installed"
[[ -n $config ]] && pass || fail "console_rtConfig.cmake not installed"
libdir=$(dirname "$(dirname "${pc:-$prefix/lib/pkgconfig/x}")")
for f in "$libdir/libconsole_rt.a" "$libdir/libconsole_rt_dos.a" \
    "$prefix/share/man/man3/console_rt.3" "$prefix/share/doc/console_rt/CHANGELOG.md"; do
    [[ -f $f ]] && pass || fail "missing ${f#"$prefix"/}"
done
for p in "${programs[@]}"; do
    [[ -x $prefix/bin/$p ]] && pass || fail "missing bin/$p"
    [[ -f $prefix/share/man/man1/$p.1 ]] && pass || fail "missing share/man/man1/$p.1"
done
for dir in rt real6 real6/detail dos; do
    for h in "$src"/$dir/*.h; do
        [[ -e $h ]] || continue
        [[ -f $prefix/include/console_rt/$dir/${h##*/} ]] && pass ||
            fail "header $dir/${h##*/} not installed"
    done
done

# --- One version everywhere ---------------------------------------------------
version=$(sed -n 's/^project(console_rt VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
pc_version=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --modversion console_rt 2>/dev/null)
pkg_version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$(dirname "$config")/console_rtConfigVersion.cmake" 2>/dev/null)
[[ -n $version && $pc_version == "$version" ]] && pass ||
    fail "pkg-config version '$pc_version', project() version '$version'"
[[ $pkg_version == "$version" ]] && pass || fail "package version '$pkg_version', project() '$version'"
grep -q "^## \[$version\] - " "$src/CHANGELOG.md" && pass || fail "CHANGELOG.md has no entry for $version"

# --- The chief headers stand on their own, with what they include -------------
for h in rt/frame.h rt/text_stream.h rt/int_text.h rt/short_string.h \
    real6/real6.h real6/real6_text.h dos/dos.h; do
    if printf '#include "%s"\n' "$h" | "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra \
        -I"$prefix/include/console_rt" -x c++ - 2>"$tmp/header.log"; then
        pass
    else
        cat "$tmp/header.log" >&2
        fail "installed header $h does not compile on its own"
    fi
done

# --- The example, built against the installed package --------------------------
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# A cross toolchain looks for packages under its own root alone: it is told
# where the package is.
[[ -n ${CONSOLE_RT_TOOLCHAIN_FILE:-} ]] && example_compiler+=(-Dconsole_rt_DIR="$(dirname "$config")")
if cmake -S "$src/examples" -B "$tmp/square-cmake" "${generator[@]}" "${example_compiler[@]}" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$tmp/cmake.log" 2>&1 &&
    cmake --build "$tmp/square-cmake" >>"$tmp/cmake.log" 2>&1; then
    pass
else
    cat "$tmp/cmake.log" >&2
    fail "example with find_package(console_rt)"
fi

flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs console_rt)
# shellcheck disable=SC2086 # the flags are words
if "$cxx" -std=c++20 -O2 -g "$src/examples/square.cpp" $flags -o "$tmp/square-pc" 2>"$tmp/pc.log"; then
    pass
else
    cat "$tmp/pc.log" >&2
    fail "example with pkg-config ($flags)"
fi

# --- A consumer's check sites keep locations of their own ----------------------
# scholarship's three answers end in the same calls. Built against the
# installed library, its main block must still call rt_io_check() once for each
# statement that does: merged calls would give two answers one location.
objdump=${OBJDUMP:-objdump}
consumer=$src/programs/scholarship/main.cpp
sites=$(grep -c 'rt_io_check();' "$consumer")
keeps_sites() { # WHAT BINARY
    local calls
    calls=$("$objdump" -d "$2" | grep -c '<_Z11rt_io_checkv>$')
    [[ $calls == "$sites" ]] && pass || fail "$1: $calls calls of rt_io_check() for its $sites statements"
}
# source_line BINARY SEG OFF FILE: the line of FILE (a pattern ending the
# source's path) that the report location SEG:OFF of BINARY leads to, by
# addr2line on the byte before the return point; empty when it leads elsewhere.
source_line() {
    "$addr2line" -e "$1" "$(printf '%x' $((16#$2 * 16 + 16#$3 - 1)))" |
        sed -n "s|^.*$4:\([0-9]*\).*$|\1|p"
}
# The frame test's calls into the library that end a function of the program:
# each failure must be reported at its call, not at the call of the function
# (a sibling call would make it a jump). By input, the call.
checked_calls=$src/tests/frame_programs/real6_checked.cpp
declare -A tail_call=([x]='rt_io_check();' [11]='return real6_add_checked(a, b);'
    [12]='return (real6_add_checked)(a, b);' [13]='return real6_sqrt(x);' [14]='return (real6_sqrt)(x);')
keeps_tail_sites() { # WHAT BINARY INPUT...
    local what=$1 bin=$2 input loc seg off line
    shift 2
    for input; do
        loc=$(printf '%s\r\n' "$input" | "${emulator[@]}" "$bin" |
            sed -n 's/^.* at \([0-9A-F]\{4\}\):\([0-9A-F]\{4\}\)!\r$/\1 \2/p')
        read -r seg off <<<"$loc"
        line=$(source_line "$bin" "${seg:-0}" "${off:-1}" 'real6_checked\.cpp')
        [[ -n $line ]] && sed -n "${line}p" "$checked_calls" | grep -qF "${tail_call[$input]}" && pass ||
            fail "$what on '$input': report '$loc' leads to line '$line', not to ${tail_call[$input]}"
    done
}
mkdir -p "$tmp/consumer"
cat >"$tmp/consumer/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.25)
project(consumer LANGUAGES CXX)
find_package(console_rt 1.0 REQUIRED)
add_executable(scholarship "$consumer")
target_link_libraries(scholarship PRIVATE console_rt::console_rt)
add_executable(real6_checked "$checked_calls")
target_link_libraries(real6_checked PRIVATE console_rt::console_rt)
END
# consumer COMPILER PKG-CONFIG-FLAGS CMAKE-OPTION...: scholarship and the
# frame test's real6_checked built by COMPILER through the package and through
# pkg-config keep their sites.
consumer() {
    local compiler=$1 pc_flags=$2 dir=$tmp/consumer-${1##*/}
    shift 2
    if cmake -S "$tmp/consumer" -B "$dir" "${generator[@]}" "$@" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$tmp/consumer.log" 2>&1 &&
        cmake --build "$dir" >>"$tmp/consumer.log" 2>&1; then
        keeps_sites "scholarship by $compiler with find_package" "$dir/scholarship"
        keeps_tail_sites "real6_checked by $compiler with find_package" "$dir/real6_checked" "${!tail_call[@]}"
    else
        cat "$tmp/consumer.log" >&2
        fail "scholarship by $compiler with find_package(console_rt)"
    fi
    # shellcheck disable=SC2086 # the flags are words
    if "$compiler" -std=c++20 -O2 -g "$consumer" $pc_flags -o "$dir/scholarship-pc" 2>"$tmp/pc.log"; then
        keeps_sites "scholarship by $compiler with pkg-config" "$dir/scholarship-pc"
    else
        cat "$tmp/pc.log" >&2
        fail "scholarship by $compiler with pkg-config ($pc_flags)"
    fi
    # shellcheck disable=SC2086 # the flags are words
    if "$compiler" -std=c++20 -O2 -g "$checked_calls" $pc_flags -o "$dir/real6_checked-pc" 2>"$tmp/pc.log"; then
        keeps_tail_sites "real6_checked by $compiler with pkg-config" "$dir/real6_checked-pc" "${!tail_call[@]}"
    else
        cat "$tmp/pc.log" >&2
        fail "real6_checked by $compiler with pkg-config ($pc_flags)"
    fi
    # Without the options, the macro forms keep their call out of tail
    # position themselves.
    local bare
    bare=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags-only-I --libs console_rt)
    # shellcheck disable=SC2086 # the flags are words
    if "$compiler" -std=c++20 -O2 -g "$checked_calls" $bare -o "$dir/real6_checked-bare" 2>"$tmp/pc.log"; then
        keeps_tail_sites "real6_checked by $compiler without the options" "$dir/real6_checked-bare" 11 13
    else
        cat "$tmp/pc.log" >&2
        fail "real6_checked by $compiler with $bare"
    fi
}
consumer "$cxx" "$flags" "${example_compiler[@]}"
# Natively, the other compiler too: the package gives the options by the
# consumer's compiler; the pkg-config file has those of the library's, so
# clang takes the include path and adds -fno-optimize-sibling-calls, and g++
# adds its own options (console_rt(3)).
if [[ -z ${CONSOLE_RT_TOOLCHAIN_FILE:-} ]]; then
    if "$cxx" --version | grep -q clang; then
        other=g++ other_flags="$flags -fno-crossjumping -fno-if-conversion2"
    else
        other=clang++
        other_flags="$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags-only-I --libs console_rt)"
        other_flags+=" -fno-optimize-sibling-calls"
    fi
    command -v "$other" >/dev/null && consumer "$other" "$other_flags" -DCMAKE_CXX_COMPILER="$other"
fi

# The source line of a "// check: NAME" mark in the example.
mark_line() { grep -n "// check: $1" "$src/examples/square.cpp" | cut -d: -f1; }

# run_case BINARY INPUT EXPECTED_RC EXPECTED_OUTPUT [MARK]: runs the binary on
# INPUT and compares its output bytes and exit code. With MARK, the output ends
# in a run-time error report whose location, through addr2line, must be the
# marked line of the example.
run_case() {
    local bin=$1 input=$2 want_rc=$3 want=$4 mark=${5:-} rc loc seg off line got_line
    printf '%b' "$input" >"$tmp/in"
    "${emulator[@]}" "$bin" <"$tmp/in" >"$tmp/out"
    rc=$?
    if [[ -n $mark ]]; then
        loc=$(tail -c 16 "$tmp/out" | sed -n 's/^ at \([0-9A-F]\{4\}\):\([0-9A-F]\{4\}\)!\r$/\1 \2/p')
        read -r seg off <<<"$loc"
        want=$want" at $seg:$off!\r\n"
        if [[ -n $loc ]]; then
            line=$(mark_line "$mark")
            got_line=$(source_line "$bin" "$seg" "$off" 'square\.cpp')
            [[ $got_line == "$line" ]] && pass ||
                fail "${bin##*/} on '$input': report $seg:$off leads to line '$got_line', not $line"
        fi
    fi
    printf '%b' "$want" >"$tmp/want"
    if cmp -s "$tmp/want" "$tmp/out" && [[ $rc == "$want_rc" ]]; then
        pass
    else
        fail "${bin##*/} on '$input': exit $rc (want $want_rc), output:"
        od -c "$tmp/out" | head -8 >&2
    fi
}

for bin in "$tmp/square-cmake/square" "$tmp/square-pc"; do
    [[ -x $bin ]] || continue
    run_case "$bin" '12\r\n' 0 'n=n*n = 144\r\nroot of n < 10\r\n'
    run_case "$bin" '  \r\n\r\n $90 more\r\n' 0 'n=n*n = 20736\r\nroot of n >= 10\r\n'
    run_case "$bin" '' 0 'n=n*n = 0\r\nroot of n < 10\r\n'
    run_case "$bin" 'abc\r\n' 106 'n=Runtime error 106' read
    run_case "$bin" '-4\r\n' 207 'n=n*n = 16\r\nRuntime error 207' root
done

# The second example writes reals: fixed and shortest floating forms, a width.
if [[ -x $tmp/square-cmake/real_sum ]]; then
    run_case "$tmp/square-cmake/real_sum" '2 3\r\n' 0 'a b=a+b = 5.0000 = 5E+00\r\nsqrt(a) =       1.4142\r\n'
    run_case "$tmp/square-cmake/real_sum" '0.1 0.2\r\n' 0 'a b=a+b = 0.3000 = 3E-01\r\nsqrt(a) =       0.3162\r\n'
    run_case "$tmp/square-cmake/real_sum" '1E-38 1.5E38\r\n' 0 \
        'a b=a+b = 149999999999910356662636903578604666880.0000 = 1.5E+38\r\nsqrt(a) =       0.0000\r\n'
else
    fail "examples/real_sum.cpp was not built"
fi

# --- Manual pages -------------------------------------------------------------
for page in "$src"/man/*.[1-9]; do
    name=${page##*/}
    groff -k -Tutf8 -ww -mandoc -z "$page" 2>"$tmp/lint.log"
    [[ ! -s $tmp/lint.log ]] && pass || { cat "$tmp/lint.log" >&2; fail "groff warns on $name"; }
    man --warnings=w -P cat -l "$page" >"$tmp/$name.txt" 2>"$tmp/lint.log"
    [[ ! -s $tmp/lint.log && -s $tmp/$name.txt ]] && pass ||
        { cat "$tmp/lint.log" >&2; fail "man -l warns on $name"; }
    if command -v mandoc >/dev/null; then
        mandoc -T lint -W warning "$page" >"$tmp/lint.log" 2>&1
        [[ ! -s $tmp/lint.log ]] && pass || { cat "$tmp/lint.log" >&2; fail "mandoc lint on $name"; }
    fi
done
command -v mandoc >/dev/null || echo "note: mandoc is not installed; mandoc -T lint skipped"

for topic in 3:console_rt "${programs[@]/#/1:}"; do
    MANPATH=$prefix/share/man man -w "${topic%%:*}" "${topic#*:}" >/dev/null 2>&1 && pass ||
        fail "man does not find ${topic#*:}(${topic%%:*}) in the installed prefix"
done

# quotes PROGRAM INPUT: every line that PROGRAM writes for INPUT, read as code
# page 866, stands in its rendered manual page; a run-time error report stands
# on a line of its own there, with SSSS:OOOO for its location.
quotes() {
    local p=$1 line
    printf '%b' "$2" | "${emulator[@]}" "$prefix/bin/$p" | iconv -f CP866 -t UTF-8 | tr -d '\r' |
        sed -E 's/(Runtime error [0-9]{3} at )[0-9A-F]{4}:[0-9A-F]{4}!/\n\1SSSS:OOOO!/' >"$tmp/said"
    while IFS= read -r line; do
        [[ -z $line ]] && continue
        grep -qF -- "$line" "$tmp/$p.1.txt" && pass || fail "$p.1 does not quote '$line'"
    done <"$tmp/said"
}
# leads_to PROGRAM INPUT TEXT: PROGRAM ends on INPUT with a report whose
# location, through addr2line, is a line of the program's source holding TEXT.
leads_to() {
    local p=$1 loc seg off line
    loc=$(printf '%b' "$2" | "${emulator[@]}" "$prefix/bin/$p" | tail -c 16 |
        sed -n 's/^ at \([0-9A-F]\{4\}\):\([0-9A-F]\{4\}\)!\r$/\1 \2/p')
    read -r seg off <<<"$loc"
    if [[ -z $loc ]]; then
        fail "$p on '$2' ends without a report"
        return
    fi
    line=$(source_line "$prefix/bin/$p" "$seg" "$off" "programs/$p/main\\.cpp")
    [[ -n $line ]] && sed -n "${line}p" "$src/programs/$p/main.cpp" | grep -qF -- "$3" && pass ||
        fail "$p on '$2': report $seg:$off leads to main.cpp line '$line', which does not hold '$3'"
}
for p in "${programs[@]}"; do
    case $p in
    elapsed)
        quotes elapsed '3700\r\n\r\n'
        quotes elapsed '-3700\r\n\r\n'
        quotes elapsed '12abc\r\n'
        leads_to elapsed '12abc\r\n' 'rt_io_check()'
        ;;
    circle)
        quotes circle '3\r\n4\r\n5\r\n0\r\n\r\n'
        quotes circle '1\r\n1\r\n1\r\n2\r\n\r\n'
        quotes circle '3\r\nabc\r\n'
        leads_to circle '3\r\nabc\r\n' 'rt_io_check()'
        leads_to circle '3\r\n4\r\n181\r\n3\r\n' 'real6_sqrt('
        ;;
    scholarship)
        quotes scholarship '4.5\r\n\r\n'
        quotes scholarship '4\r\n\r\n'
        quotes scholarship '3.5\r\n\r\n'
        quotes scholarship '4,5\r\n'
        leads_to scholarship '4,5\r\n' 'rt_io_check()'
        ;;
    *) fail "$p: no quotes of its output to check against its page (tests/install/check_install.sh)" ;;
    esac
done

# The example program of console_rt(3) builds against the installed library
# and writes the square.
sed -n '/^EXAMPLES$/,/^SEE ALSO$/p' "$tmp/console_rt.3.txt" | sed -n '/^ *#include/,$p' |
    sed '$d' | sed 's/^       //' >"$tmp/page_example.cpp"
# shellcheck disable=SC2086 # the flags are words
if "$cxx" -std=c++20 -O2 -x c++ "$tmp/page_example.cpp" $flags -o "$tmp/page-example" 2>"$tmp/pc.log"; then
    run_case "$tmp/page-example" '12\r\n' 0 'n=n*n = 144\r\n'
else
    cat "$tmp/pc.log" >&2
    fail "the example program of console_rt.3 does not build"
fi

# --- What the documents quote from a build -------------------------------------
python3 "$src/tests/install/check_docs.py" "$src" "$build" "$prefix" "$tmp"/*.[1-9].txt >"$tmp/docs.log"
docs_failures=$?
grep '^FAIL' "$tmp/docs.log" >&2
checks=$((checks + $(sed -n 's/^documents: [0-9]* of \([0-9]*\) checks good$/\1/p' "$tmp/docs.log")))
failures=$((failures + docs_failures))

# The table of installed folders (docs/install.md): every folder it names is there, and
# every installed file lies in one of them.
table=$(sed -n '/^| where | what |$/,/^$/p' "$src/docs/install.md" |
    sed -n 's/^| \(`[^|]*\) |.*$/\1/p' | grep -o '`[^`]*`' | tr -d '`' | sed 's|/$||')
[[ -n $table ]] && pass || fail "docs/install.md has no table of installed folders"
for where in $table; do
    [[ -e $prefix/$where ]] && pass || fail "docs/install.md lists $where, which is not installed"
done
while IFS= read -r f; do
    f=${f#"$prefix"/}
    listed=
    for where in $table; do
        [[ $f == "$where" || $f == "$where"/* ]] && listed=1
    done
    [[ -n $listed ]] && pass || fail "installed $f lies in no folder of docs/install.md's table"
done < <(find "$prefix" -type f)

finish "install check"
