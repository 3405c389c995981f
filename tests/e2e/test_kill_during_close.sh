#!/usr/bin/env bash
# The real program closes the month of a folder of statements, or imports lines into them, and
# is killed with SIGKILL at a random moment: after every kill each statement is as it was or as
# the command makes it, byte for byte, and each archive file is absent or the whole old file;
# only the hidden temporary files of the killed program are left over. A close run again then
# finishes the month. E2E_KILL_ROUNDS rounds of each (20 by default; more locally). No tmux.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux
rounds="${E2E_KILL_ROUNDS:-20}"
statements=30

# Every other round the program runs with its writes to files and its syncs held up for 10 ms
# each (an LD_PRELOAD shim), so that the kill falls inside the run and inside a save.
slow_sync="$(e2e_slow_writes_shim 10)"

# A statement of 12 lines, in the program's own layout.
statement_file() {
    local n="$1" i
    printf '"CUSTOMER %d","%d HARBOUR ROAD","PORTSMOUTH, NH 03801",%d.5,"L",36\r\n' "$n" "$n" "$n"
    for ((i = 1; i <= 36; i++)); do
        if ((i <= 12)); then
            printf '"03/%02d/89","%d","ITEM %d",%d.25,%d\r\n' "$i" $((n * 100 + i)) "$i" $((i * n)) \
                $((i % 4 == 0 ? 5 : 0))
        else
            printf '"","","",0,0\r\n'
        fi
    done
    printf '0,"",12\r\n'
}

mkdir "$E2E_DIR/old"
cp "$E2E_ROOT/data/STATESET" "$E2E_DIR/old/STATESET"
for ((n = 1; n <= statements; n++)); do
    statement_file "$n" >"$E2E_DIR/old/$(printf 'S%03d.STA' "$n")"
done
# Other files of the folder, which the commands pass over.
printf 'Call customer 3\n' >"$E2E_DIR/old/notes.txt"
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' >"$E2E_DIR/old/logo.png"
printf '\r\nTO:    CUSTOMER 1\r\n' >"$E2E_DIR/old/OUT.PRN"

# reset FOLDER: the working folder holds exactly the files of FOLDER.
reset() {
    rm -rf "$E2E_WORK"
    mkdir "$E2E_WORK"
    cp -p "$1"/* "$E2E_WORK/"
}

# What the commands make of the folder, run to their end.
reset "$E2E_DIR/old"
(cd "$E2E_WORK" && "$QUENTARO" --export S*.STA >"$E2E_DIR/LINES.CSV")
(cd "$E2E_WORK" && "$QUENTARO" --close-month --as-of 03/31/89 >/dev/null) ||
    e2e_fail "the close of the folder failed"
mkdir "$E2E_DIR/closed"
cp -p "$E2E_WORK"/* "$E2E_DIR/closed/" 2>/dev/null || true
cp "$E2E_DIR/LINES.CSV" "$E2E_DIR/closed/LINES.CSV"
reset "$E2E_DIR/closed"
(cd "$E2E_WORK" && "$QUENTARO" --import LINES.CSV >/dev/null) || e2e_fail "the import failed"
mkdir "$E2E_DIR/imported"
cp -p "$E2E_WORK"/*.STA "$E2E_DIR/imported/"

# start FOLDER ARGS...: the program in the working folder, in the background; pid in $pid.
start() {
    local shim="$1"
    shift
    if [ -n "$shim" ]; then
        (cd "$E2E_WORK" && exec env LD_PRELOAD="$shim" ASAN_OPTIONS=verify_asan_link_order=0 \
            "$QUENTARO" "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err" </dev/null) &
    else
        (cd "$E2E_WORK" && exec "$QUENTARO" "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err" </dev/null) &
    fi
    pid=$!
}

# start_round ROUND ARGS...: every other round with the slow shim.
start_round() {
    if (($1 % 2)) || [ -z "$slow_sync" ]; then
        start "" "${@:2}"
    else
        start "$slow_sync" "${@:2}"
    fi
}

archive_made() {
    [ -d "$E2E_WORK/archive/1989-03" ] || ! kill -0 "$pid" 2>/dev/null
}

output_begun() {
    [ -s "$E2E_DIR/out" ] || ! kill -0 "$pid" 2>/dev/null
}

kill_soon() {
    sleep "0.$(printf '%03d' $((RANDOM % 300)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

mid_save=0
# Only the files of the folder, the archive and the killed program's hidden temporary files.
check_leftovers() {
    if [ -n "$(find "$E2E_WORK" -name '.QUENTARO-*.TMP' -print -quit)" ]; then
        mid_save=$((mid_save + 1))
    fi
    local extra
    extra="$(cd "$E2E_WORK" && find . -mindepth 1 | sed 's|^\./||' | grep -v -x \
        -e STATESET -e 'S[0-9]*\.STA' -e notes.txt -e logo.png -e OUT.PRN -e LINES.CSV \
        -e archive -e archive/1989-03 -e 'archive/1989-03/S[0-9]*\.STA' \
        -e '\(archive/1989-03/\)\?\.QUENTARO-[0-9]*-[0-9]*\.TMP' || true)"
    [ -z "$extra" ] || e2e_fail "round $1 left: $extra"
}

closed_count=0
for ((round = 1; round <= rounds; round++)); do
    reset "$E2E_DIR/old"
    start_round "$round" --close-month --as-of 03/31/89
    e2e_poll "the archive folder of round $round" archive_made
    kill_soon
    for file in "$E2E_DIR"/old/S*.STA; do
        name="$(basename "$file")"
        if cmp -s "$E2E_WORK/$name" "$file"; then
            continue
        fi
        cmp -s "$E2E_WORK/$name" "$E2E_DIR/closed/$name" ||
            e2e_fail "round $round: $name is neither as it was nor closed"
        closed_count=$((closed_count + 1))
        cmp -s "$E2E_WORK/archive/1989-03/$name" "$file" ||
            e2e_fail "round $round: $name was closed before its archive file was whole"
    done
    for kept in "$E2E_WORK"/archive/1989-03/S*.STA; do
        [ -e "$kept" ] || continue
        cmp -s "$kept" "$E2E_DIR/old/$(basename "$kept")" ||
            e2e_fail "round $round: the archive file $(basename "$kept") is not whole"
    done
    check_leftovers "$round"
    # Run again, the month is closed: what the kill left is finished, nothing done twice.
    (cd "$E2E_WORK" && "$QUENTARO" --close-month --as-of 03/31/89 >"$E2E_DIR/out" 2>"$E2E_DIR/err") ||
        e2e_fail "round $round: the close after the kill failed: $(cat "$E2E_DIR/err")"
    for file in "$E2E_DIR"/closed/S*.STA; do
        name="$(basename "$file")"
        cmp -s "$E2E_WORK/$name" "$file" || e2e_fail "round $round: $name not closed after the rerun"
        cmp -s "$E2E_WORK/archive/1989-03/$name" "$E2E_DIR/old/$name" ||
            e2e_fail "round $round: $name not archived after the rerun"
    done
done

imported_count=0
for ((round = 1; round <= rounds; round++)); do
    reset "$E2E_DIR/closed"
    start_round "$round" --import LINES.CSV
    e2e_poll "the import of round $round to begin" output_begun
    kill_soon
    for file in "$E2E_DIR"/closed/S*.STA; do
        name="$(basename "$file")"
        if cmp -s "$E2E_WORK/$name" "$file"; then
            continue
        fi
        cmp -s "$E2E_WORK/$name" "$E2E_DIR/imported/$name" ||
            e2e_fail "import round $round: $name is neither as it was nor with its lines"
        imported_count=$((imported_count + 1))
    done
    check_leftovers "$round"
done
echo "$rounds kills in a close: $closed_count statements closed before them; $rounds in an import:" \
    "$imported_count given their lines; $mid_save kills fell inside a write"
E2E_PASSED=$((2 * rounds)) e2e_pass
