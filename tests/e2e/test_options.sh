#!/usr/bin/env bash
# The command line: --version, --help (also to a full disk), --init (making a missing folder,
# never over an existing setup file), unknown options, options with a command they do not
# apply to, printer destinations refused at start-up, and a clear refusal without a terminal.
# None of these needs tmux.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux
cd "$E2E_WORK"
count=0
check() {
    count=$((count + 1))
}
# run [ENV=VALUE...] [--as-user] ARGS...: the program, its output in out and err, its status.
# --as-user: as a user who is not root, so that permissions apply (root may write anywhere).
run() {
    local -a user=()
    if [ "${1:-}" = --as-user ]; then
        user=("${unprivileged[@]}")
        shift
    fi
    set +e
    "${user[@]}" "$QUENTARO" "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err" </dev/null
    status=$?
    set -e
}
# As root the permission cases run as user nobody (65534), in folders it may enter.
unprivileged=()
if [ "$(id -u)" -eq 0 ]; then
    if command -v setpriv >/dev/null 2>&1 &&
        setpriv --reuid=65534 --regid=65534 --clear-groups "$QUENTARO" --version >/dev/null 2>&1; then
        unprivileged=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        chmod 711 "$E2E_DIR"
        chmod 777 "$E2E_WORK"
    else
        echo "skipped: the permission cases (root may write anywhere, and setpriv cannot run" \
            "$QUENTARO as user 65534)"
        unprivileged=(skip)
    fi
fi

run --version
e2e_expect_eq "--version status" 0 "$status"
version="$(e2e_version)"
e2e_expect_eq "--version output" "QUENTARO $version" "$(cat "$E2E_DIR/out")"
check

run --help
e2e_expect_eq "--help status" 0 "$status"
for word in "Usage: quentaro" --init "--printer DEST" --help --version PRINTER.PRN \
    "--print [FILE...]" "--copies N" --fit "--paper SIZE" NAME.pdf "{customer}-{date}.pdf"; do
    grep -qF -- "$word" "$E2E_DIR/out" || e2e_fail "--help does not mention $word"
done
check

# Output that cannot be written is a failure, named on standard error.
for option in --help --version; do
    set +e
    "$QUENTARO" "$option" >/dev/full 2>"$E2E_DIR/err" </dev/null
    status=$?
    set -e
    e2e_expect_eq "$option >/dev/full status" 1 "$status"
    e2e_expect_eq "$option >/dev/full message" \
        "quentaro: cannot write to standard output: No space left on device" "$(cat "$E2E_DIR/err")"
done
check

umask 027
run --init
umask 022
e2e_expect_eq "--init status" 0 "$status"
cmp -s STATESET "$E2E_ROOT/data/STATESET" || e2e_fail "--init did not write the default STATESET"
e2e_expect_eq "--init mode under umask 027" 640 "$(stat -c %a STATESET)"
e2e_expect_eq "--init leaves no other file" STATESET "$(ls -A)"
check

# An existing setup file, under any letter case, is left as it is, and that is no failure:
# `quentaro --init && quentaro` works every day.
printf 'mine\r\n' >STATESET
run --init
e2e_expect_eq "--init over STATESET status" 0 "$status"
e2e_expect_eq "STATESET after a second --init" "$(printf 'mine\r\n')" "$(cat STATESET)"
e2e_expect_eq "message for an existing STATESET" \
    "quentaro: STATESET already exists in $E2E_WORK; it was left as it is" "$(cat "$E2E_DIR/err")"
[ ! -s "$E2E_DIR/out" ] || e2e_fail "--init over STATESET wrote on standard output"
rm STATESET
printf 'mine\r\n' >Stateset
run --init
e2e_expect_eq "--init over Stateset status" 0 "$status"
[ ! -e STATESET ] || e2e_fail "--init wrote STATESET beside Stateset"
rm Stateset
check

# A folder that cannot be synced after STATESET got its name (a shim fails every fsync of a
# folder with EIO): the file stands, and the run says that its name may not survive a power cut,
# with status 1.
cat >"$E2E_DIR/folder_sync_fails.cpp" <<'EOF'
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}
EOF
if g++ -shared -fPIC -o "$E2E_DIR/folder_sync_fails.so" "$E2E_DIR/folder_sync_fails.cpp" -ldl \
    2>/dev/null; then
    # (A sanitizer build lets the shim come before its own library.)
    LD_PRELOAD="$E2E_DIR/folder_sync_fails.so" ASAN_OPTIONS=verify_asan_link_order=0 run --init
    e2e_expect_eq "--init with a failed folder sync status" 1 "$status"
    cmp -s STATESET "$E2E_ROOT/data/STATESET" || e2e_fail "--init did not leave STATESET"
    e2e_expect_eq "--init with a failed folder sync message" \
        "quentaro: $E2E_WORK: its new STATESET may not survive a power cut: input/output error (error 57)" \
        "$(cat "$E2E_DIR/err")"
    rm STATESET
    check
else
    echo "skipped: the shim that fails a folder's sync does not build"
fi

# A missing folder is made, with its parents; the folder of QUENTARO_DIR too.
run --dir "$E2E_DIR/new/2026/accounts" --init
e2e_expect_eq "--init into a missing folder status" 0 "$status"
cmp -s "$E2E_DIR/new/2026/accounts/STATESET" "$E2E_ROOT/data/STATESET" ||
    e2e_fail "--init did not make the missing folder with the default STATESET"
QUENTARO_DIR="$E2E_DIR/from-variable" run --init
e2e_expect_eq "--init into a missing QUENTARO_DIR status" 0 "$status"
[ -f "$E2E_DIR/from-variable/STATESET" ] || e2e_fail "--init did not make the QUENTARO_DIR folder"
printf 'x' >afile
run --dir afile/sub --init
e2e_expect_eq "--init under a file status" 1 "$status"
e2e_expect_eq "--init under a file message" \
    "quentaro: cannot make the working folder afile/sub: Not a directory" "$(cat "$E2E_DIR/err")"
rm afile
check

# A folder that cannot be written.
mkdir locked
chmod 555 locked
if [ "${unprivileged[*]}" != skip ]; then
    cd locked
    run --as-user --init
    cd ..
    e2e_expect_eq "--init in a read-only folder status" 1 "$status"
    [ ! -e locked/STATESET ] || e2e_fail "--init wrote into a read-only folder"
    e2e_expect_eq "--init in a read-only folder message" \
        "quentaro: cannot create $E2E_WORK/locked/STATESET: Permission denied" "$(cat "$E2E_DIR/err")"
fi
check

for bad in --bogus -x extra; do
    run "$bad"
    e2e_expect_eq "status for $bad" 2 "$status"
    [ ! -s "$E2E_DIR/out" ] || e2e_fail "$bad printed on standard output"
done
run --printer
e2e_expect_eq "status for --printer without a destination" 2 "$status"
run --copies 2
e2e_expect_eq "status for --copies without --print" 2 "$status"
run --init --print A.STA
e2e_expect_eq "status for --init with --print" 2 "$status"
[ ! -e STATESET ] || e2e_fail "--init with --print wrote STATESET"
run --fit
e2e_expect_eq "status for --fit without a PDF destination" 2 "$status"
grep -qF ".pdf" "$E2E_DIR/err" || e2e_fail "no reason given for --fit"
run --paper a4
e2e_expect_eq "status for --paper without a PDF destination" 2 "$status"
grep -qF ".pdf" "$E2E_DIR/err" || e2e_fail "no reason given for --paper"
run --printer X.pdf --paper a5
e2e_expect_eq "status for --paper a5" 2 "$status"
e2e_expect_eq "reason for --paper a5" "quentaro: --paper takes a4 or letter, not 'a5'" "$(cat "$E2E_DIR/err")"
# An option with a command it does not apply to.
run --summary --printer X.PRN
e2e_expect_eq "status for --summary --printer" 2 "$status"
e2e_expect_eq "reason for --summary --printer" \
    "quentaro: --printer applies to the screen and --print" "$(cat "$E2E_DIR/err")"
run --export A.STA --printer X.PRN
e2e_expect_eq "status for --export --printer" 2 "$status"
run --summary --as-of 03/31/2026
e2e_expect_eq "status for a four-digit year" 2 "$status"
e2e_expect_eq "reason for a four-digit year" \
    "quentaro: --as-of needs a real date MM/DD/YY, not '03/31/2026'" "$(cat "$E2E_DIR/err")"
# A PDF destination whose folder is missing or is no folder, and a file destination whose
# folder is missing or that cannot be opened for appending, end the program at start-up,
# naming the destination; batch printing ends before its first file, blaming none.
printf 'x' >afile
mkdir afolder
printf '"A","","",0,"L",1\r\n"03/01/89","","X",1,0\r\n0,"",1\r\n' >A.STA
for case in "nodir/X.pdf|the folder nodir does not exist" "afile/X.pdf|afile is not a folder" \
    "/no/such/PRN.TXT|the folder /no/such does not exist" "afile/X.PRN|afile is not a folder" \
    "afolder|Is a directory"; do
    dest="${case%%|*}"
    reason="quentaro: cannot print to $dest: ${case#*|}"
    run --printer "$dest"
    e2e_expect_eq "status for --printer $dest" 2 "$status"
    e2e_expect_eq "reason for --printer $dest" "$reason" "$(cat "$E2E_DIR/err")"
    run --print A.STA --printer "$dest"
    e2e_expect_eq "batch status for --printer $dest" 2 "$status"
    e2e_expect_eq "batch reason for --printer $dest" "$reason" "$(cat "$E2E_DIR/err")"
done
[ ! -e afolder/PRINTER.PRN ] && [ ! -e PRINTER.PRN ] || e2e_fail "a refused start printed"
# As a user who may not write there: a file that is read-only, a new file in a folder that is.
printf '' >READONLY.PRN
chmod 444 READONLY.PRN
if [ "${unprivileged[*]}" != skip ]; then
    for case in "READONLY.PRN|Permission denied" "locked/NEW.PRN|the folder locked cannot be written"; do
        dest="${case%%|*}"
        run --as-user --print A.STA --printer "$dest"
        e2e_expect_eq "batch status for --printer $dest" 2 "$status"
        e2e_expect_eq "batch reason for --printer $dest" \
            "quentaro: cannot print to $dest: ${case#*|}" "$(cat "$E2E_DIR/err")"
    done
fi
e2e_expect_eq "READONLY.PRN after a refused start" "" "$(cat READONLY.PRN)"
rm -f afile A.STA READONLY.PRN
rmdir afolder
check

# Without files --print and --mail take the folder; sending again is only for files named.
run --mail --from billing@example.com --again
e2e_expect_eq "status for --mail --again without files" 2 "$status"
grep -qF "statement files named" "$E2E_DIR/err" || e2e_fail "no reason given for --again alone"
check

# A stray word is explained; options come in any order.
run foo
e2e_expect_eq "status for a stray word" 2 "$status"
e2e_expect_eq "message for a stray word" \
    "quentaro: unexpected argument 'foo'; statement files go after --print" "$(cat "$E2E_DIR/err")"
run --copies 2abc --print A.STA
e2e_expect_eq "status for --copies 2abc" 2 "$status"
grep -qF -- "--copies" "$E2E_DIR/err" || e2e_fail "the message for 2abc does not name --copies"
check

# The working folder: --dir, else QUENTARO_DIR, else the current one; --init writes there.
mkdir "$E2E_DIR/other"
run --init --dir "$E2E_DIR/other"
e2e_expect_eq "--init --dir status" 0 "$status"
[ -f "$E2E_DIR/other/STATESET" ] || e2e_fail "--init --dir did not write there"
[ ! -e STATESET ] || e2e_fail "--init --dir wrote into the current folder"
QUENTARO_DIR="$E2E_DIR/other" run --init
e2e_expect_eq "--init in QUENTARO_DIR over STATESET status" 0 "$status"
grep -qF "already exists in $E2E_DIR/other" "$E2E_DIR/err" || e2e_fail "QUENTARO_DIR was not used"
QUENTARO_DIR="$E2E_DIR/other" run --init --dir .
e2e_expect_eq "--dir before QUENTARO_DIR status" 0 "$status"
[ -f STATESET ] || e2e_fail "--dir . did not win over QUENTARO_DIR"
rm STATESET
run --dir "$E2E_DIR/none"
e2e_expect_eq "status for a missing --dir" 1 "$status"
e2e_expect_eq "message for a missing --dir" \
    "quentaro: the working folder $E2E_DIR/none does not exist" "$(cat "$E2E_DIR/err")"
QUENTARO_DIR="$E2E_DIR/other/STATESET" run
e2e_expect_eq "status for a QUENTARO_DIR that is a file" 1 "$status"
e2e_expect_eq "lines on stderr for a QUENTARO_DIR that is a file" 1 "$(wc -l <"$E2E_DIR/err")"
check

# Standard input is not a terminal: no screen is drawn, the reason goes to stderr.
run
e2e_expect_eq "status without a terminal" 1 "$status"
grep -qF "terminal" "$E2E_DIR/err" || e2e_fail "no message when there is no terminal"
[ ! -s "$E2E_DIR/out" ] || e2e_fail "escape sequences written without a terminal"
check

E2E_PASSED=$count e2e_pass
