#!/usr/bin/env bash
# Makes the Windows zip with cpack and checks what a user gets from it: the
# programs, needing no DLL but the system's, the library and its
# platform layer, the headers and the README, in Windows' own terms and with
# CRLF line ends, in place of the Linux manual pages; and that the example program
# builds from the zip alone (its headers and libraries, MinGW-w64) and runs
# under Wine.
#
# Usage: check_zip.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    failures=$((failures + 1))
    echo "FAIL: $*" >&2
}

if ! (cd "$build" && cpack -G ZIP -B "$tmp/out" >"$tmp/cpack.log" 2>&1); then
    cat "$tmp/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
fi
zip=$(find "$tmp/out" -maxdepth 1 -name '*.zip' -print -quit)
[[ -n $zip ]] || { echo "FAIL: no zip made" >&2; exit 1; }
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$tmp/unzipped"
root=$(find "$tmp/unzipped" -mindepth 1 -maxdepth 1 -type d -print -quit)

mapfile -t programs < <(bash "$src/tools/programs.sh")
((${#programs[@]})) || fail "programs/programs.cmake lists no program"
exes=("${programs[@]/%/.exe}")
for f in "${exes[@]/#/bin/}" lib/libconsole_rt.a lib/libconsole_rt_dos.a include/console_rt/rt/frame.h \
         include/console_rt/dos/dos.h include/console_rt/real6/real6.h README.txt; do
    [[ -f $root/$f ]] || fail "$f is not in the zip"
done

readme=$root/README.txt
if [[ -f $readme ]]; then
    lines=$(wc -l <"$readme")
    crlf=$(grep -c $'\r$' "$readme")
    [[ $lines -gt 0 && $crlf -eq $lines ]] || fail "README.txt: $crlf of $lines lines end in CR LF"
    # What is Linux's alone has no place in it.
    for linux in SIGTERM SIGHUP /dev/ iconv Ctrl-D; do
        grep -q -- "$linux" "$readme" && fail "README.txt speaks of $linux"
    done
    for windows in Ctrl-Break %ERRORLEVEL% 'code pages' 'Runtime error'; do
        grep -q -- "$windows" "$readme" || fail "README.txt says nothing of $windows"
    done
fi
pages=$(find "$root" -name '*.[13]' | sed "s|^$root/||")
[[ -z $pages ]] || fail "the zip holds Linux manual pages: $pages"

if x86_64-w64-mingw32-g++-posix -std=c++20 -O2 "$src/examples/square.cpp" -I"$root/include/console_rt" \
       -L"$root/lib" -lconsole_rt -lconsole_rt_dos -static -o "$tmp/square.exe" 2>"$tmp/build.log"; then
    out=$(printf '25\r\n' | "$src/tools/wine-run.sh" "$tmp/square.exe" | tr -d '\r')
    [[ $out == *"n*n = 625"*"root of n < 10"* ]] || fail "square.exe from the zip wrote: $out"
else
    cat "$tmp/build.log" >&2
    fail "the example does not build from the zip"
fi
for p in "${programs[@]}"; do
    cmp -s "$root/bin/$p.exe" "$build/programs/$p.exe" || fail "bin/$p.exe is not the built one"
    # Linked statically: the system's own DLLs and nothing else.
    dlls=$(x86_64-w64-mingw32-objdump -p "$root/bin/$p.exe" | sed -n 's/^\s*DLL Name: //p' | sort | tr '\n' ' ')
    [[ $dlls == "KERNEL32.dll msvcrt.dll " ]] || fail "bin/$p.exe needs $dlls"
done

exit $((failures > 0))
