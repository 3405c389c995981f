#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program (--version, --init
# into a folder of its own, a batch print there), checks the documents as dh_compress leaves
# them, lints both manual pages (quentaro(1) and quentaro(5)) and reads them with man, then
# builds the Debian package from a Release build (a Debug or sanitizer build is refused), reads
# its contents and fields and runs lintian on it (when lintian is installed; scripts/deps --test
# installs it), showing its output. Needs no tmux.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux
build="$(dirname "$QUENTARO")"
version="$(e2e_version)"

# run FOLDER [ENV=VALUE...] COMMAND...: the command in the folder, its output in $E2E_DIR/out
# and err, its status in $status.
run() {
    local folder="$1"
    shift
    set +e
    (cd "$folder" && exec env "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err" </dev/null)
    status=$?
    set -e
}

prefix="$E2E_DIR/prefix"
cmake --install "$build" --prefix "$prefix" >"$E2E_DIR/install.log" ||
    e2e_fail "cmake --install failed: $(cat "$E2E_DIR/install.log")"
for file in bin/quentaro share/man/man1/quentaro.1.gz share/man/man5/quentaro.5.gz \
    share/quentaro/STATESET share/doc/quentaro/README.md.gz share/doc/quentaro/copyright \
    share/doc/quentaro/changelog.gz share/lintian/overrides/quentaro; do
    [ -f "$prefix/$file" ] || e2e_fail "not installed: $file"
done
# The documents as dh_compress(1) leaves them: nothing over 4 KiB uncompressed, nor the
# changelog; the copyright file as it is.
docs="$prefix/share/doc/quentaro"
for file in "$docs"/*; do
    name="$(basename "$file")"
    case "$name" in
        copyright | *.gz) ;;
        changelog*) e2e_fail "the changelog is not compressed: $name" ;;
        *) [ "$(stat -c %s "$file")" -le 4096 ] || e2e_fail "not compressed though over 4 KiB: $name" ;;
    esac
done
# The installed README is the README, but that a link to a file of the source tree, which is
# not installed beside it, is gone from its line; every link left leads to a document there.
zcat "$docs/README.md.gz" >"$E2E_DIR/README.md"
e2e_expect_eq "lines of the installed README" "$(wc -l <"$E2E_ROOT/README.md")" \
    "$(wc -l <"$E2E_DIR/README.md")"
link='\]\([^)#:]+\)'
while IFS=$'\001' read -r installed source; do
    if [ "$installed" != "$source" ]; then
        { grep -qE "$link" <<<"$source" && ! grep -qE "$link" <<<"$installed"; } ||
            e2e_fail "the installed README differs from README.md in: $installed"
    fi
done < <(paste -d $'\001' "$E2E_DIR/README.md" "$E2E_ROOT/README.md")
for target in $(grep -oE "$link" "$E2E_DIR/README.md" | sed 's/^](//; s/)$//'); do
    [ -e "$docs/$target" ] || e2e_fail "the installed README links to $target, which is not beside it"
done
# The licence is in the copyright file, in Debian's machine-readable format.
copyright="$prefix/share/doc/quentaro/copyright"
e2e_expect_eq "copyright format line" \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "$(head -n 1 "$copyright")"
grep -qxF "Copyright: $(sed -n 's/^Copyright (c) //p' "$E2E_ROOT/LICENSE")" "$copyright" ||
    e2e_fail "the copyright file lacks the copyright line of LICENSE"
e2e_expect_eq "licence text in the copyright file" \
    "$(sed -n '/^Permission/,$p' "$E2E_ROOT/LICENSE" | sed 's/^$/./; s/^/ /')" \
    "$(sed -n '/^ Permission/,$p' "$copyright")"
# The changelog is NEWS as a Debian changelog, its first entry this version.
e2e_expect_eq "changelog heading" "quentaro ($version) unstable; urgency=medium" \
    "$(zcat "$prefix/share/doc/quentaro/changelog.gz" | head -n 1)"
[ -x "$prefix/bin/quentaro" ] || e2e_fail "the installed program cannot be run"
cmp -s "$prefix/share/quentaro/STATESET" "$E2E_ROOT/data/STATESET" ||
    e2e_fail "the installed STATESET is not data/STATESET"
installed="$prefix/bin/quentaro"
E2E_PASSED=1

run "$E2E_WORK" "$installed" --version
e2e_expect_eq "--version status" 0 "$status"
e2e_expect_eq "--version" "QUENTARO $version" "$(cat "$E2E_DIR/out")"

# --init into a folder of its own, from elsewhere: the same bytes as the installed default.
accounts="$E2E_DIR/my accounts"
mkdir "$accounts"
run "$E2E_WORK" "$installed" --init --dir "$accounts"
e2e_expect_eq "--init --dir status" 0 "$status"
cmp -s "$accounts/STATESET" "$prefix/share/quentaro/STATESET" ||
    e2e_fail "--init did not write the installed default STATESET"
[ ! -e "$E2E_WORK/STATESET" ] || e2e_fail "--init wrote into the current folder"

# A batch print in that folder, chosen by QUENTARO_DIR, the options after the file.
e2e_write_statement "$accounts/A.STA" "JOHN Q. PUBLIC" 100
run "$E2E_WORK" QUENTARO_DIR="$accounts" "$installed" A.STA --print --copies=2
e2e_expect_eq "batch print status" 0 "$status"
e2e_expect_eq "batch print standard error" "" "$(cat "$E2E_DIR/err")"
printed="$accounts/PRINTER.PRN"
[ -f "$printed" ] || e2e_fail "the batch print wrote no PRINTER.PRN in the working folder"
e2e_expect_eq "line advances of two copies" 122 "$(tr -cd '\n' <"$printed" | wc -c)"
e2e_expect_eq "second copy" 1 "$(grep -c "COPY 2 of 2" "$printed")"
run "$E2E_WORK" "$installed" --dir "$E2E_DIR/none" --print A.STA
e2e_expect_eq "status for a missing folder" 1 "$status"
e2e_expect_eq "message for a missing folder" \
    "quentaro: the working folder $E2E_DIR/none does not exist" "$(cat "$E2E_DIR/err")"
E2E_PASSED=2

# The manual pages: gzipped, naming the paths of the prefix; no warning from the formatters
# (mandoc, groff and man), and every option of --help in quentaro(1).
command -v groff >/dev/null 2>&1 || e2e_fail "groff is not installed (scripts/test installs it)"
command -v mandoc >/dev/null 2>&1 || e2e_fail "mandoc is not installed (scripts/test installs it)"
# lint_page PAGE: a placeholder left, or a warning of a formatter, fails the test.
lint_page() {
    ! grep -qF -- "@" "$1" || e2e_fail "$1 holds a placeholder: $(grep -F -- "@" "$1")"
    mandoc -T lint "$1" >"$E2E_DIR/lint" 2>&1 || e2e_fail "mandoc -T lint failed on $1"
    [ ! -s "$E2E_DIR/lint" ] || e2e_fail "mandoc -T lint warns about $1: $(cat "$E2E_DIR/lint")"
    groff -ww -z -man -t "$1" 2>"$E2E_DIR/lint" || e2e_fail "groff failed on $1"
    [ ! -s "$E2E_DIR/lint" ] || e2e_fail "groff warns about $1: $(cat "$E2E_DIR/lint")"
    if command -v man >/dev/null 2>&1 && grep -q -- --warnings <<<"$(man --help 2>&1)"; then
        LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$1" >/dev/null 2>"$E2E_DIR/lint" ||
            e2e_fail "man -l failed on $1"
        [ ! -s "$E2E_DIR/lint" ] || e2e_fail "man -l warns about $1: $(cat "$E2E_DIR/lint")"
    fi
}
page="$E2E_DIR/quentaro.1"
zcat "$prefix/share/man/man1/quentaro.1.gz" >"$page"
for path in "$prefix/share/quentaro/STATESET" "$prefix/share/doc/quentaro/"; do
    grep -qF -- "$path" "$page" || e2e_fail "the manual page does not name $path"
done
lint_page "$page"
files_page="$E2E_DIR/quentaro.5"
zcat "$prefix/share/man/man5/quentaro.5.gz" >"$files_page"
grep -qF -- "$prefix/share/quentaro/STATESET" "$files_page" ||
    e2e_fail "quentaro(5) does not name $prefix/share/quentaro/STATESET"
lint_page "$files_page"
rendered="$(LC_ALL=C.UTF-8 MANWIDTH=80 groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)"
grep -qF "quentaro(5)" <<<"$(sed -n '/^SEE ALSO/,$p' <<<"$rendered")" ||
    e2e_fail "quentaro(1) does not name quentaro(5) under SEE ALSO"
# man finds the page of the files in section 5 of the installed tree.
if command -v man >/dev/null 2>&1; then
    files_rendered="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -M "$prefix/share/man" 5 quentaro 2>&1 | col -b)"
    for section in "QUENTARO(5)" "TEXT RECORDS" "NUMBER TEXTS" "PC CHARACTERS" "STATEMENT FILES" \
        STATESET EMAIL.CSV MAIL.LOG IMPORT.LOG "THE ARCHIVE" "TEMPORARY FILES AND JOURNALS" \
        "quentaro(1)"; do
        grep -qF -- "$section" <<<"$files_rendered" ||
            e2e_fail "man 5 quentaro shows no $section: $(head -n 5 <<<"$files_rendered")"
    done
fi
run "$E2E_WORK" "$installed" --help
e2e_expect_eq "--help status" 0 "$status"
for option in $(grep -o -- '--[a-z][a-z-]*' "$E2E_DIR/out" | sort -u); do
    grep -qF -- "$option" <<<"$rendered" || e2e_fail "the manual page does not mention $option"
done
for section in SYNOPSIS OPTIONS "WORKING FOLDER" "PRINTER DESTINATIONS" "BATCH PRINTING" AGING \
    "THE MAIN MENU" FILES ENVIRONMENT "EXIT STATUS" EXAMPLES QUENTARO_DIR ESCDELAY TERM STATESET \
    NO_COLOR; do
    grep -qF -- "$section" <<<"$rendered" || e2e_fail "the manual page has no $section"
done
E2E_PASSED=3

# The Debian package: only from an optimised build without the sanitizers. A Debug or
# sanitizer build under test is refused with the reason, and the package is made from a Release
# build of the same sources in a folder of this build's own (built again only where it changed).
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: the package: $tool is not installed (Debian: dpkg-dev, cmake)"
        e2e_pass
        exit 0
    fi
done
cache() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
package_build="$build"
if [ "$(cache CMAKE_BUILD_TYPE)" = Debug ] || [ "$(cache QUENTARO_SANITIZE)" = ON ] ||
    [ "$(cache QUENTARO_FUZZ)" = ON ]; then
    set +e
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$E2E_DIR/refused" >"$E2E_DIR/cpack.log" 2>&1
    status=$?
    set -e
    [ "$status" -ne 0 ] || e2e_fail "cpack packaged a $(cache CMAKE_BUILD_TYPE) build"
    grep -qF "this build folder holds a $(cache CMAKE_BUILD_TYPE) build" "$E2E_DIR/cpack.log" ||
        e2e_fail "no reason for refusing the build: $(cat "$E2E_DIR/cpack.log")"
    ! ls "$E2E_DIR/refused"/*.deb >/dev/null 2>&1 || e2e_fail "a refused build left a package"
    package_build="$build/package-release"
    cmake -S "$E2E_ROOT" -B "$package_build" -G "$(cache CMAKE_GENERATOR)" \
        -DCMAKE_CXX_COMPILER="$(cache CMAKE_CXX_COMPILER)" -DCMAKE_BUILD_TYPE=Release \
        -DQUENTARO_TESTS=OFF -DQUENTARO_SANITIZE=OFF -DQUENTARO_FUZZ=OFF \
        >"$E2E_DIR/release.log" 2>&1 || e2e_fail "configuring the Release build failed: $(cat "$E2E_DIR/release.log")"
    # At most 4 compilers beside the other tests, fewer when QUENTARO_JOBS asks for fewer.
    jobs=4
    [[ ! "${QUENTARO_JOBS:-}" =~ ^[1-3]$ ]] || jobs="$QUENTARO_JOBS"
    cmake --build "$package_build" -j "$jobs" --target quentaro >>"$E2E_DIR/release.log" 2>&1 ||
        e2e_fail "the Release build failed: $(tail -n 30 "$E2E_DIR/release.log")"
fi
E2E_PASSED=4
cpack --config "$package_build/CPackConfig.cmake" -G DEB -B "$E2E_DIR/package" >"$E2E_DIR/cpack.log" 2>&1 ||
    e2e_fail "cpack -G DEB failed: $(cat "$E2E_DIR/cpack.log")"
deb="$(ls "$E2E_DIR/package"/quentaro_*.deb)"
e2e_expect_eq "package file" "quentaro_${version}_$(dpkg --print-architecture).deb" \
    "$(basename "$deb")"
dpkg-deb -c "$deb" >"$E2E_DIR/contents"
for file in ./usr/bin/quentaro ./usr/share/man/man1/quentaro.1.gz \
    ./usr/share/man/man5/quentaro.5.gz ./usr/share/quentaro/STATESET \
    ./usr/share/doc/quentaro/README.md.gz ./usr/share/doc/quentaro/copyright \
    ./usr/share/doc/quentaro/changelog.gz ./usr/share/lintian/overrides/quentaro; do
    grep -qE " $file\$" "$E2E_DIR/contents" || e2e_fail "the package does not hold $file"
done
! grep -qE " ./usr/share/doc/quentaro/README.md\$" "$E2E_DIR/contents" ||
    e2e_fail "the package holds README.md uncompressed"
! grep -qF "/LICENSE" "$E2E_DIR/contents" || e2e_fail "the package holds LICENSE beside copyright"
e2e_expect_eq "Package" quentaro "$(dpkg-deb -f "$deb" Package)"
e2e_expect_eq "Version" "$version" "$(dpkg-deb -f "$deb" Version)"
e2e_expect_eq "Section" utils "$(dpkg-deb -f "$deb" Section)"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libncursesw6 libhpdf libacl1 libattr1 libgmime-3.0-0; do
    grep -qF "$library" <<<"$depends" || e2e_fail "Depends lacks $library: $depends"
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || e2e_fail "the package has no Maintainer"
e2e_expect_eq "Description" "customer billing statements on a text terminal" \
    "$(dpkg-deb -f "$deb" Description | head -n 1)"
# What lintian looks at, also where it is not installed: a stripped, hardened binary, the
# gzipped files without name or time and at the strongest compression, the paths of /usr.
unpacked="$E2E_DIR/unpacked"
dpkg-deb -x "$deb" "$unpacked"
binary="$unpacked/usr/bin/quentaro"
sections="$(readelf -S -W "$binary")"
! grep -qE '\.(symtab|comment|debug)' <<<"$sections" ||
    e2e_fail "the packaged binary is not stripped: $(grep -E 'symtab|comment|debug' <<<"$sections")"
grep -qE 'FLAGS_1.*NOW.*PIE' <<<"$(readelf -d "$binary")" || e2e_fail "the binary is not PIE bound now"
grep -qF GNU_RELRO <<<"$(readelf -l "$binary")" || e2e_fail "the binary has no RELRO"
grep -qF _chk <<<"$(nm -D "$binary")" ||
    e2e_fail "the binary calls no checked functions (_FORTIFY_SOURCE)"
for gz in usr/share/man/man1/quentaro.1.gz usr/share/man/man5/quentaro.5.gz \
    usr/share/doc/quentaro/README.md.gz usr/share/doc/quentaro/changelog.gz; do
    e2e_expect_eq "gzip header of $gz (no time, strongest)" "1f 8b 08 00 00 00 00 00 02" \
        "$(od -A n -t x1 -N 9 "$unpacked/$gz" | xargs)"
done
for gz in usr/share/man/man1/quentaro.1.gz usr/share/man/man5/quentaro.5.gz; do
    zcat "$unpacked/$gz" | grep -qF /usr/share/quentaro/STATESET ||
        e2e_fail "the packaged $gz does not name /usr/share/quentaro/STATESET"
done
E2E_PASSED=5
if ! command -v lintian >/dev/null 2>&1; then
    echo "skipped: lintian is not installed (scripts/deps --test installs it)"
    E2E_PASSED=5 e2e_pass
    exit 0
fi
# lintian --pedantic: no tag at all but the overridden ones (O:) and their reasons (N:). As
# root it warns that it should not run as root: that line is dropped.
set +e
lintian --pedantic --display-info --display-experimental --show-overrides "$deb" >"$E2E_DIR/lintian" \
    2>"$E2E_DIR/lintian.err"
status=$?
set -e
grep -vxF "running with root privileges is not recommended!" "$E2E_DIR/lintian.err" \
    >>"$E2E_DIR/lintian" || true
echo "lintian --pedantic $(basename "$deb"):"
sed 's/^/  /' "$E2E_DIR/lintian"
[ "$status" -eq 0 ] || e2e_fail "lintian ended with status $status"
! grep -qvE '^[ON]: ' "$E2E_DIR/lintian" || e2e_fail "lintian reports tags that are not overridden"
E2E_PASSED=6 e2e_pass
