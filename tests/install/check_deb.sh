#!/usr/bin/env bash
# Checks the Debian package that cpack made in a build of the deb preset
# (cmake --workflow --preset deb):
#   - configuring a package for another prefix than /usr, or in a cross
#     build, is refused;
#   - its name is console-rt_<version>_<arch>.deb, with the version of
#     project() (or a snapshot's after it while CHANGELOG.md lists unreleased
#     changes) and dpkg's architecture; it depends on libc6;
#   - it holds the programs in usr/bin, the two libraries, the CMake package
#     and the pkg-config file in usr/lib/<multiarch>, every header under
#     usr/include/console_rt, the manual pages gzipped in usr/share/man, a
#     machine-readable copyright file, a changelog of the package's version
#     and CHANGELOG.md gzipped in usr/share/doc/console-rt, and nothing else;
#   - it is the same bytes from the same source: no source or build path in
#     it, every file with the source's time, and a build of a copy of the
#     source elsewhere makes it again;
#   - lintian finds no error, and no warning but those allowed below;
#   - dpkg installs it and removes it again, leaving nothing behind, in a
#     throwaway root whose package database is a copy of this system's:
#     dependencies are checked against what is installed here, and no package
#     installed here owns a file of it;
#   - installed, elapsed runs from PATH and writes what the build's does,
#     man elapsed shows the page, and examples/ builds with find_package and
#     with pkg-config from the installed files alone, each searching the
#     places it searches by default, under the throwaway root.
# The changelog's writer is checked on a changelog of its own first.
#
# Usage: check_deb.sh BUILD_DIR
#
# The throwaway root keeps the machine's own /usr out of it (a console-rt
# installed here stays as it is, and two runs at once do not meet), and needs
# no root: as another user dpkg runs with --force-not-root.
set -uo pipefail
# shellcheck source=tests/install/checks.sh
source "$(dirname "$0")/checks.sh"
start_checks "a build of the deb preset, packaged" "$@"

# Warnings that lintian may give, each with the reason it stays. Any other
# warning, and every error, fails the check.
declare -A allowed_warnings=(
    # (none: the package has no warning today)
)


# --- The changelog's writer ------------------------------------------------------
writer=$src/cmake/deb/changelog.py
cat >"$tmp/CHANGELOG.md" <<'END'
# Changelog

Intro text.

## [Unreleased]

### Added
- Not released yet.

## [1.1.0] - 2027-01-31

A paragraph
over two lines.

### Fixed
- One fix, its text
  over two lines.
- Another.

## [1.0.0] - 2026-12-22

- The first.
END
cat >"$tmp/changelog.want" <<'END'
pkg (1.1.0+git20270201.133000) unstable; urgency=medium

  * Added:
    - Not released yet.

 -- A B <a@b.invalid>  Mon, 01 Feb 2027 13:30:00 +0000

pkg (1.1.0) unstable; urgency=medium

  * A paragraph over two lines.
  * Fixed:
    - One fix, its text over two lines.
    - Another.

 -- A B <a@b.invalid>  Sun, 31 Jan 2027 00:00:00 +0000

pkg (1.0.0) unstable; urgency=medium

  * The first.

 -- A B <a@b.invalid>  Tue, 22 Dec 2026 00:00:00 +0000
END
# 1801488600 is 2027-02-01 13:30:00 UTC, 1801353600 2027-01-31 00:00:00.
[[ $(python3 "$writer" version "$tmp/CHANGELOG.md" 1.1.0 1801488600) == "1.1.0+git20270201.133000 1801488600" &&
    $(python3 "$writer" version "$tmp/CHANGELOG.md" 1.1.0 -) == "1.1.0+git20270131.000000 1801353600" ]] &&
    pass || fail "cmake/deb/changelog.py gives a snapshot the wrong version"
python3 "$writer" changelog "$tmp/CHANGELOG.md" pkg "A B <a@b.invalid>" 1.1.0+git20270201.133000 1801488600 \
    >"$tmp/changelog.got" && diff -u "$tmp/changelog.want" "$tmp/changelog.got" >&2 && pass ||
    fail "cmake/deb/changelog.py writes the wrong changelog"
python3 "$writer" changelog "$tmp/CHANGELOG.md" pkg "A B <a@b.invalid>" 1.1.0 1801488600 >/dev/null 2>&1 &&
    fail "cmake/deb/changelog.py gives unreleased changes a release's version" || pass
# With nothing under Unreleased, the package is the release.
sed -i '/^### Added/d; /^- Not released yet/d' "$tmp/CHANGELOG.md"
sed -n '/^pkg (1.1.0)/,$p' "$tmp/changelog.want" >"$tmp/changelog.release"
[[ $(python3 "$writer" version "$tmp/CHANGELOG.md" 1.1.0 1801488600) == "1.1.0 1801488600" ]] &&
    python3 "$writer" changelog "$tmp/CHANGELOG.md" pkg "A B <a@b.invalid>" 1.1.0 1801488600 |
    cmp -s - "$tmp/changelog.release" && pass ||
    fail "cmake/deb/changelog.py does not make a release's changelog of a CHANGELOG.md without unreleased changes"
printf '# Changelog\n\n## [Unreleased]\n' >"$tmp/CHANGELOG.md"
python3 "$writer" changelog "$tmp/CHANGELOG.md" pkg "A B <a@b.invalid>" 1.0.0 1801488600 >/dev/null 2>&1 &&
    fail "cmake/deb/changelog.py writes a changelog without a version" || pass

# The programs, as programs/programs.cmake lists them.
# shellcheck disable=SC2016 # ${names} is CMake's
printf 'include("%s")\nlist(JOIN CONSOLE_RT_PROGRAMS " " names)\nmessage("${names}")\n' \
    "$src/programs/programs.cmake" >"$tmp/programs.cmake"
read -r -a programs <<<"$(cmake -P "$tmp/programs.cmake" 2>&1)"
((${#programs[@]})) && pass || fail "programs/programs.cmake lists no program"

# --- Refused builds ------------------------------------------------------------
# A package for another prefix (/usr/local is the local administrator's), or
# from a cross build (labelled with this machine's architecture, its libraries
# outside lib/<multiarch>), is refused when the build is configured.
# refused WHAT MESSAGE CMAKE_ARGS...: configuring the deb build so fails.
refused() {
    local what=$1 message=$2
    shift 2
    rm -rf "$tmp/refused"
    if cmake -S "$src" -B "$tmp/refused" -DCONSOLE_RT_TESTS=OFF -DCONSOLE_RT_DEB=ON "$@" >"$tmp/refused.log" 2>&1; then
        fail "a Debian package $what is not refused"
    else
        grep -q "$message" "$tmp/refused.log" && pass ||
            { cat "$tmp/refused.log" >&2; fail "a Debian package $what fails without saying why"; }
    fi
}
refused "for /usr/local" "needs CMAKE_INSTALL_PREFIX=/usr"
refused "with Debian's docdir wrong" "needs CMAKE_INSTALL_PREFIX=/usr" -DCMAKE_INSTALL_PREFIX=/usr
refused "from a cross build" "native build only" -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_INSTALL_DOCDIR=share/doc/console-rt -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64

# --- The package file ----------------------------------------------------------
# The version is project()'s, or while CHANGELOG.md lists unreleased changes a
# snapshot's after it, <version>+git<date>.<time> of the last commit (or of
# SOURCE_DATE_EPOCH, or outside git of the newest release's day), which is
# also the time of every file in the package.
release=$(sed -n 's/^project(console_rt VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null)}
[[ -n $epoch ]] || epoch=$(date -u -d "$(sed -n 's/^## \[[0-9.]*\] - //p' "$src/CHANGELOG.md" | head -1)" +%s)
version=$release
awk '/^## / { u = ($0 == "## [Unreleased]"); next } u && NF && !/^### / { found = 1 } END { exit !found }' \
    "$src/CHANGELOG.md" && version=$release+git$(date -u -d "@$epoch" +%Y%m%d.%H%M%S) snapshot=1
next_release=${release%.*}.$((${release##*.} + 1))
dpkg --compare-versions "$version" ge "$release" && dpkg --compare-versions "$version" lt "$next_release" &&
    pass || fail "version $version does not sort from $release up to $next_release"
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
deb=$build/console-rt_${version}_$arch.deb
if [[ -z $release || -z $multiarch || ! -f $deb ]]; then
    fail "no package $deb (version '$version', multiarch '$multiarch'); run cmake --workflow --preset deb"
    finish "deb check"
fi
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == console-rt && $(field Version) == "$version" && $(field Architecture) == "$arch" ]] &&
    pass || fail "control: Package '$(field Package)' Version '$(field Version)' Architecture '$(field Architecture)'"
[[ $(field Depends) == *libc6* ]] && pass || fail "control: Depends '$(field Depends)' lacks libc6"

# --- Its files -----------------------------------------------------------------
mkdir "$tmp/content"
dpkg-deb -x "$deb" "$tmp/content"
(cd "$tmp/content" && find . -type f | sed 's|^\./||' | sort) >"$tmp/files"
lib=usr/lib/$multiarch
{
    for p in "${programs[@]}"; do
        echo "usr/bin/$p"
        echo "usr/share/man/man1/$p.1.gz"
    done
    echo "usr/share/man/man3/console_rt.3.gz"
    echo "$lib/libconsole_rt.a"
    echo "$lib/libconsole_rt_dos.a"
    echo "$lib/pkgconfig/console_rt.pc"
    echo "$lib/cmake/console_rt/console_rtConfig.cmake"
    echo "$lib/cmake/console_rt/console_rtConfigVersion.cmake"
    echo "$lib/cmake/console_rt/console_rtTargets.cmake"
    echo "usr/share/doc/console-rt/copyright"
    echo "usr/share/doc/console-rt/changelog.gz"
    echo "usr/share/doc/console-rt/CHANGELOG.md.gz"
    for dir in rt real6 real6/detail dos; do
        for h in "$src"/$dir/*.h; do
            [[ -e $h ]] && echo "usr/include/console_rt/$dir/${h##*/}"
        done
    done
} | sort >"$tmp/files.want"
missing=$(comm -23 "$tmp/files.want" "$tmp/files")
[[ -z $missing ]] && pass || fail "the package lacks: $missing"
# Besides those, only the build type's file of the CMake targets.
extra=$(comm -13 "$tmp/files.want" "$tmp/files" | grep -v "^$lib/cmake/console_rt/console_rtTargets-[a-z]*\.cmake$")
[[ -z $extra ]] && pass || fail "the package holds more: $extra"
for p in "${programs[@]}"; do
    [[ -x $tmp/content/usr/bin/$p ]] && pass || fail "usr/bin/$p is not executable"
done
# The CMake package and the pkg-config file name no place of the build.
leaks=$(grep -rlF -e "$src" -e "$build" "$tmp/content/$lib/cmake" "$tmp/content/$lib/pkgconfig")
[[ -z $leaks ]] && pass || fail "these name the source or build tree: $leaks"
head -1 "$tmp/content/usr/share/doc/console-rt/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' && pass ||
    fail "the copyright file is not in the machine-readable format"
zcat "$tmp/content/usr/share/doc/console-rt/changelog.gz" >"$tmp/changelog"
[[ $(dpkg-parsechangelog -l "$tmp/changelog" -S Version 2>&1) == "$version" &&
    $(dpkg-parsechangelog -l "$tmp/changelog" -S Source 2>&1) == console-rt ]] && pass ||
    fail "changelog.gz: its latest entry is not console-rt $version"
# Every release of CHANGELOG.md has its entry, and a snapshot one more.
[[ $(dpkg-parsechangelog -l "$tmp/changelog" --all --format rfc822 | grep -c '^Version: ') == \
    $(($(grep -c '^## \[[0-9.]*\] - ' "$src/CHANGELOG.md") + ${snapshot:-0})) ]] && pass ||
    fail "changelog.gz has not one entry for each release of CHANGELOG.md (and the snapshot)"
zcat "$tmp/content/usr/share/doc/console-rt/CHANGELOG.md.gz" | cmp -s - "$src/CHANGELOG.md" && pass ||
    fail "CHANGELOG.md.gz is not CHANGELOG.md"

# --- The same package from the same source -----------------------------------
# Nothing in it names the source or build tree (the programs' build IDs come
# from their debug information, which the libraries bring), every file has
# the source's time, and a build of a copy of the source at another place
# makes the same bytes.
leaks=$(grep -lF -e "$src" -e "$build" "$tmp/content/$lib"/*.a "${programs[@]/#/$build/programs/}")
[[ -z $leaks ]] && pass || fail "the debug information of these names the source or build tree: $leaks"
stamp=$(TZ=UTC date -d "@$epoch" '+%F %T')
for part in --fsys-tarfile --ctrl-tarfile; do
    stamps=$(dpkg-deb "$part" "$deb" | TZ=UTC tar -tv --full-time | awk '{ print $4, $5 }' | sort -u)
    [[ $stamps == "$stamp" ]] && pass || fail "dpkg-deb $part: the files' times are not $stamp: $stamps"
done
copy=$tmp/copy
mkdir "$copy"
if git -C "$src" rev-parse --show-toplevel >/dev/null 2>&1; then
    git -C "$src" ls-files -z --cached --others --exclude-standard | (cd "$src" && tar --null -T - -cf -) |
        tar -C "$copy" -xf -
else
    tar -C "$src" --exclude=./build --exclude=./node_modules -cf - . | tar -C "$copy" -xf -
fi
if (cd "$copy" && SOURCE_DATE_EPOCH=$epoch cmake --workflow --preset deb) >"$tmp/copy.log" 2>&1; then
    cmp -s "$deb" "$copy/build/deb/${deb##*/}" && pass ||
        fail "a build of the same source at $copy makes another package: $(cmp "$deb" "$copy/build/deb/${deb##*/}" 2>&1)"
else
    cat "$tmp/copy.log" >&2
    fail "the deb preset does not build in a copy of the source"
fi

# --- lintian -------------------------------------------------------------------
lintian --no-cfg --fail-on none "$deb" >"$tmp/lintian.log" 2>"$tmp/lintian.err"
lintian_rc=$?
grep -v 'running with root privileges is not recommended' "$tmp/lintian.err" >&2
[[ $lintian_rc == 0 ]] && pass || fail "lintian exited with $lintian_rc"
while IFS= read -r line; do
    case $line in
    E:*) fail "lintian: $line" ;;
    W:*)
        tag=$(sed -E 's/^W: [^ ]+( [a-z]+)?: ([^ ]+).*$/\2/' <<<"$line")
        if [[ -n ${allowed_warnings[$tag]+x} ]]; then
            echo "note: lintian warning allowed: $line"
            pass
        else
            fail "lintian: $line (not allowed by check_deb.sh)"
        fi
        ;;
    esac
done <"$tmp/lintian.log"
pass

# --- Install into a throwaway root ---------------------------------------------
# Its package database is a copy of this system's, the files lists and
# diversions included: dpkg checks the dependencies against what is installed
# here, and refuses a file that a package of this system owns.
root=$tmp/root
admin=$root/var/lib/dpkg
system=${DPKG_ADMINDIR:-/var/lib/dpkg}
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
cp "$system/status" "$admin/status"
cp "$system"/info/*.list "$admin/info/"
[[ -f $system/diversions ]] && cp "$system/diversions" "$admin/"
touch "$admin/available"
dpkg_root=(dpkg --root="$root")
[[ $(id -u) == 0 ]] || dpkg_root+=(--force-not-root)
# A machine's dpkg configuration may leave the manual pages out (as slim
# container images do); the check wants every file of the package.
dpkg_root+=(--path-include='/*')
# dpkg_clean WHAT ARGS...: dpkg succeeds without a warning.
dpkg_clean() {
    local what=$1
    shift
    if "${dpkg_root[@]}" "$@" >"$tmp/dpkg.log" 2>&1 && ! grep -qi 'warning' "$tmp/dpkg.log"; then
        pass
    else
        cat "$tmp/dpkg.log" >&2
        fail "$what"
    fi
}

dpkg_clean "dpkg -i" -i "$deb"
status=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' console-rt 2>/dev/null)
[[ $status == "ii " ]] && pass || fail "after dpkg -i, the status of console-rt is '$status'"
cmp -s "$tmp/files" <(dpkg-query --admindir="$admin" -L console-rt | sed 's|^/||' |
    while IFS= read -r f; do [[ -f $root/$f ]] && echo "$f"; done | sort) && pass ||
    fail "the files that dpkg lists for console-rt are not those of the package"

# --- Use it from the root ------------------------------------------------------
# elapsed from PATH writes what the build's elapsed writes, exits as it does,
# and gives the same location in its report (stripping moved no code).
run_from_path() { # INPUT
    printf '%b' "$1" | PATH=$root/usr/bin:/usr/bin:/bin elapsed >"$tmp/path.out"
    echo "exit $?" >>"$tmp/path.out"
    printf '%b' "$1" | "$build/programs/elapsed" >"$tmp/build.out"
    echo "exit $?" >>"$tmp/build.out"
    cmp -s "$tmp/path.out" "$tmp/build.out" && pass ||
        fail "elapsed from PATH on '$1': $(tail -c 120 "$tmp/path.out" | od -c | head -3)"
}
[[ $(PATH=$root/usr/bin:/usr/bin:/bin command -v elapsed) == "$root/usr/bin/elapsed" ]] && pass ||
    fail "elapsed is not found in PATH at $root/usr/bin"
run_from_path '3700\r\n\r\n'
run_from_path '12abc\r\n'
grep -q '^exit 106$' "$tmp/path.out" && pass || fail "elapsed on '12abc' does not end with 106"
# The package's programs are stripped; the build's, with the same code, lead
# a report's location to its source line (README.md).
loc=$(LC_ALL=C sed -n 's/^.* at \([0-9A-F]\{4\}\):\([0-9A-F]\{4\}\)!\r$/\1 \2/p' "$tmp/path.out")
read -r seg off <<<"$loc"
line=$([[ -n $loc ]] && addr2line -e "$build/programs/elapsed" "$(printf '%x' $((16#$seg * 16 + 16#$off - 1)))" |
    sed -n 's|^.*programs/elapsed/main\.cpp:\([0-9]*\).*$|\1|p')
[[ -n $line ]] && sed -n "${line}p" "$src/programs/elapsed/main.cpp" | grep -qF 'rt_io_check()' && pass ||
    fail "the report '$loc' of the installed elapsed does not lead to a check in main.cpp (line '$line')"

# man elapsed finds the gzipped page and shows what man -l shows of the source.
manpath=$root/usr/share/man
[[ $(MANPATH=$manpath man -w elapsed 2>&1) == "$manpath/man1/elapsed.1.gz" ]] && pass ||
    fail "man -w elapsed gives '$(MANPATH=$manpath man -w elapsed 2>&1)'"
MANPATH=$manpath man -P cat elapsed >"$tmp/man.txt" 2>"$tmp/man.err"
man -P cat -l "$src/man/elapsed.1" >"$tmp/man.want" 2>/dev/null
[[ -s $tmp/man.txt && ! -s $tmp/man.err ]] && cmp -s "$tmp/man.txt" "$tmp/man.want" && pass ||
    { cat "$tmp/man.err" >&2; fail "man elapsed does not show the page"; }
[[ $(MANPATH=$manpath man -w 3 console_rt 2>&1) == "$manpath/man3/console_rt.3.gz" ]] && pass ||
    fail "man -w 3 console_rt does not find the page"

# square_runs BINARY: the example's answers to two inputs.
square_runs() {
    local out
    out=$(printf '12\r\n' | "$1" | od -An -c | tr -s ' \n' ' ')
    [[ $out == *'n = n * n = 1 4 4 \r \n r o o t o f n < 1 0 \r \n'* ]] && pass ||
        fail "${1##*/} on 12: $out"
    printf 'abc\r\n' | "$1" >/dev/null
    [[ $? == 106 ]] && pass || fail "${1##*/} on abc does not end with 106"
}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# find_package searches its usual prefixes (/usr among them) under the root
# alone.
if cmake -S "$src/examples" -B "$tmp/examples" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_FIND_ROOT_PATH="$root" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$tmp/cmake.log" 2>&1 &&
    cmake --build "$tmp/examples" >>"$tmp/cmake.log" 2>&1; then
    pass
    found=$(sed -n 's/^console_rt_DIR:PATH=//p' "$tmp/examples/CMakeCache.txt")
    [[ $found == "$root/$lib/cmake/console_rt" ]] && pass || fail "find_package found console_rt in '$found'"
    square_runs "$tmp/examples/square"
    printf '2 3\r\n' | "$tmp/examples/real_sum" | grep -q 'a+b = 5.0000' && pass ||
        fail "real_sum built with find_package adds 2 and 3 wrongly"
else
    cat "$tmp/cmake.log" >&2
    fail "examples/ with find_package(console_rt) from the installed package"
fi
# pkg-config searches its usual directories under the root alone.
pc_path=$(pkg-config --variable pc_path pkg-config | tr ':' '\n' | sed "s|^|$root|" | paste -sd:)
flags=$(PKG_CONFIG_LIBDIR=$pc_path pkg-config --cflags --libs console_rt 2>&1)
# shellcheck disable=SC2086 # the flags are words
if g++ -std=c++20 -O2 "$src/examples/square.cpp" $flags -o "$tmp/square-pc" 2>"$tmp/pc.log"; then
    pass
    square_runs "$tmp/square-pc"
else
    cat "$tmp/pc.log" >&2
    fail "examples/square.cpp with pkg-config from the installed package ($flags)"
fi

# --- Remove ----------------------------------------------------------------------
dpkg_clean "dpkg -r" -r console-rt
status=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' console-rt 2>/dev/null)
[[ -z $status || $status == "un " ]] && pass || fail "after dpkg -r, the status of console-rt is '$status'"
# Directories that packages of this system own stay, as they would here.
left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print)
[[ -z $left ]] && pass || fail "dpkg -r left: $left"

finish "deb check"
