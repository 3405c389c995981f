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

# Every other round the program runs with its writes to files, its syncs and its renames held
# up for 10 ms each (an LD_PRELOAD shim), so that the kill falls inside the run: while it
# writes the new files, while it flushes them, or between the archive files and the statements.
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

# shim_of ROUND: every other round with the slow shim.
shim_of() {
    if (($1 % 2)) || [ -z "$slow_sync" ]; then
        echo ""
    else
        echo "$slow_sync"
    fi
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# run_ms FOLDER SHIM ARGS...: how many milliseconds a whole run takes, from the folder as FOLDER.
run_ms() {
    reset "$1"
    local begun
    begun="$(now_ms)"
    start "$2" "${@:3}"
    wait "$pid" || e2e_fail "the run $* failed: $(cat "$E2E_DIR/err")"
    echo $(($(now_ms) - begun))
}

# start_round ROUND ARGS...: the program started as the round runs it, to be killed at a
# random moment of its run (kill_soon), the whole run's length measured before for each shim.
start_round() {
    local shim
    shim="$(shim_of "$1")"
    if [ "$2" = --close-month ]; then
        round_ms=$([ -n "$shim" ] && echo "$close_slow_ms" || echo "$close_ms")
    else
        round_ms=$([ -n "$shim" ] && echo "$import_slow_ms" || echo "$import_ms")
    fi
    start "$shim" "${@:2}"
}

kill_soon() {
    local ms=$((RANDOM % (round_ms + 1)))
    sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

close_ms="$(run_ms "$E2E_DIR/old" "" --close-month --as-of 03/31/89)"
close_slow_ms="$(run_ms "$E2E_DIR/old" "$slow_sync" --close-month --as-of 03/31/89)"
import_ms="$(run_ms "$E2E_DIR/closed" "" --import LINES.CSV)"
import_slow_ms="$(run_ms "$E2E_DIR/closed" "$slow_sync" --import LINES.CSV)"

mid_save=0
# Only the files of the folder, the archive and the killed program's hidden temporary files.
check_leftovers() {
    if [ -n "$(find "$E2E_WORK" -name '.QUENTARO-*.TMP' -print -quit)" ]; then
        mid_save=$((mid_save + 1))
    fi
    local extra
    extra="$(cd "$E2E_WORK" && find . -mindepth 1 | sed 's|^\./||' | grep -v -x \
        -e STATESET -e 'S[0-9]*\.STA' -e notes.txt -e logo.png -e OUT.PRN -e LINES.CSV -e IMPORT.LOG \
        -e archive -e archive/1989-03 -e 'archive/1989-03/S[0-9]*\.STA' \
        -e '\(archive/1989-03/\)\?\.QUENTARO-[0-9]*-[0-9]*\.TMP' || true)"
    [ -z "$extra" ] || e2e_fail "round $1 left: $extra"
}

closed_count=0
archived_only=0
for ((round = 1; round <= rounds; round++)); do
    reset "$E2E_DIR/old"
    start_round "$round" --close-month --as-of 03/31/89
    kill_soon
    for file in "$E2E_DIR"/old/S*.STA; do
        name="$(basename "$file")"
        if cmp -s "$E2E_WORK/$name" "$file"; then
            if [ -e "$E2E_WORK/archive/1989-03/$name" ]; then
                archived_only=$((archived_only + 1))
            fi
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
echo "runs of ${close_ms} and ${close_slow_ms} ms (close), ${import_ms} and ${import_slow_ms} ms" \
    "(import), without and with the slow shim"
echo "$rounds kills in a close: $closed_count statements closed before them," \
    "$archived_only archived and not yet closed; $rounds in an import: $imported_count given" \
    "their lines; $mid_save kills left a temporary file"
E2E_PASSED=$((2 * rounds)) e2e_pass
