#!/usr/bin/env bash
# The real program imports a month's rows into 300 statements and is killed with SIGKILL at a
# random moment, every other round with its writes, syncs and renames slowed down; each kill is
# followed by a plain rerun of the same import. After the kill every statement is as it was or
# has all its rows; after the rerun every statement has every row exactly once (the folder as
# one whole import leaves it) and a third run adds nothing. Then two imports at once: the second
# is refused while the first runs, and the first adds every row. E2E_KILL_ROUNDS rounds (20 by
# default; more locally). No tmux.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux
rounds="${E2E_KILL_ROUNDS:-20}"
statements=300

# 2 ms for each write to a file, sync and rename: some 700 of them in an import of the folder.
slow_sync="$(e2e_slow_writes_shim 2)"

# A statement as the close leaves it: the customer, a balance carried, no lines.
statement_file() {
    local n="$1" i
    printf '"CUSTOMER %d","%d HARBOUR ROAD","PORTSMOUTH, NH 03801",%d.5,"L",36\r\n' "$n" "$n" "$n"
    for ((i = 1; i <= 36; i++)); do
        printf '"","","",0,0\r\n'
    done
    printf '0,"",0\r\n'
}

mkdir "$E2E_DIR/before"
cp "$E2E_ROOT/data/STATESET" "$E2E_DIR/before/STATESET"
printf 'File,Date,Invoice,Description,Charge,Credit\r\n' >"$E2E_DIR/before/APRIL.CSV"
for ((n = 1; n <= statements; n++)); do
    name="$(printf 'S%03d.STA' "$n")"
    statement_file "$n" >"$E2E_DIR/before/$name"
    # Three rows each, a monthly fee twice among them: equal rows count one by one.
    printf '%s,04/01/89,%d,SERVICE FEE,25,\r\n%s,04/01/89,%d,SERVICE FEE,25,\r\n' \
        "$name" "$n" "$name" "$n" >>"$E2E_DIR/before/APRIL.CSV"
    printf '%s,4/%d/1989,,PAYMENT,,%d.10\r\n' "$name" $((n % 28 + 1)) "$n" >>"$E2E_DIR/before/APRIL.CSV"
done

reset() {
    rm -rf "$E2E_WORK"
    mkdir "$E2E_WORK"
    cp -p "$E2E_DIR/before"/* "$E2E_WORK/"
}

# sums FOLDER: the checksum of each statement of the folder, one a line, in name order.
sums() {
    (cd "$1" && md5sum S*.STA)
}

# What one whole import makes of the folder.
reset
(cd "$E2E_WORK" && "$QUENTARO" --import APRIL.CSV >/dev/null) || e2e_fail "the import failed"
sums "$E2E_WORK" >"$E2E_DIR/imported.sums"
sums "$E2E_DIR/before" >"$E2E_DIR/before.sums"
grep -c '^' "$E2E_WORK/IMPORT.LOG" | grep -qx $((3 * statements)) || e2e_fail "the log lacks rows"

start() {
    local shim="$1"
    if [ -n "$shim" ]; then
        (cd "$E2E_WORK" && exec env LD_PRELOAD="$shim" ASAN_OPTIONS=verify_asan_link_order=0 \
            "$QUENTARO" --import APRIL.CSV >"$E2E_DIR/out" 2>"$E2E_DIR/err" </dev/null) &
    else
        (cd "$E2E_WORK" && exec "$QUENTARO" --import APRIL.CSV >"$E2E_DIR/out" 2>"$E2E_DIR/err" \
            </dev/null) &
    fi
    pid=$!
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# run_ms SHIM: how many milliseconds a whole import takes.
run_ms() {
    reset
    local begun
    begun="$(now_ms)"
    start "$1"
    wait "$pid" || e2e_fail "the import failed: $(cat "$E2E_DIR/err")"
    echo $(($(now_ms) - begun))
}
fast_ms="$(run_ms "")"
slow_ms="$(run_ms "$slow_sync")"

killed_with_rows=0
for ((round = 1; round <= rounds; round++)); do
    reset
    shim=""
    round_ms="$fast_ms"
    if ((round % 2 == 0)) && [ -n "$slow_sync" ]; then
        shim="$slow_sync"
        round_ms="$slow_ms"
    fi
    start "$shim"
    ms=$((RANDOM % (round_ms + 1)))
    sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    # Each statement as it was or with all its rows.
    sums "$E2E_WORK" >"$E2E_DIR/killed.sums"
    with_rows=0
    while read -r sum name; do
        grep -qxF "$sum  $name" "$E2E_DIR/before.sums" && continue
        grep -qxF "$sum  $name" "$E2E_DIR/imported.sums" ||
            e2e_fail "round $round: $name is neither as it was nor with all its rows"
        with_rows=$((with_rows + 1))
    done <"$E2E_DIR/killed.sums"
    killed_with_rows=$((killed_with_rows + with_rows))
    # A plain rerun: every row once, the rows the kill left in place listed as imported before.
    (cd "$E2E_WORK" && "$QUENTARO" --import APRIL.CSV >"$E2E_DIR/out" 2>"$E2E_DIR/err") ||
        e2e_fail "round $round: the rerun failed: $(cat "$E2E_DIR/err")"
    sums "$E2E_WORK" | cmp -s - "$E2E_DIR/imported.sums" ||
        e2e_fail "round $round: after the rerun the statements are not as one import leaves them"
    left=$((statements - with_rows))
    total="TOTAL         $((3 * left)) lines added to $left statement"
    ((left == 1)) || total+="s"
    ((with_rows == 0)) || total+=", $((3 * with_rows)) rows imported before"
    grep -qxF "$total" "$E2E_DIR/out" ||
        e2e_fail "round $round: the rerun's listing, not [$total]: $(tail -n 4 "$E2E_DIR/out")"
    # And once more: nothing is added.
    (cd "$E2E_WORK" && "$QUENTARO" --import APRIL.CSV >"$E2E_DIR/out" 2>"$E2E_DIR/err") ||
        e2e_fail "round $round: the third run failed: $(cat "$E2E_DIR/err")"
    grep -qx "TOTAL         0 lines added to 0 statements, $((3 * statements)) rows imported before" \
        "$E2E_DIR/out" || e2e_fail "round $round: the third run added rows: $(tail -n 3 "$E2E_DIR/out")"
done

# Two imports at once: while the first (slowed down) holds the log, the second is refused and
# changes nothing; the first adds every row.
count=$((rounds + 1))
if [ -n "$slow_sync" ]; then
    reset
    start "$slow_sync"
    first="$pid"
    e2e_poll "the first import to hold the log" \
        bash -c "[ -e '$E2E_WORK/IMPORT.LOG' ] && ! flock -n '$E2E_WORK/IMPORT.LOG' true"
    e2e_run --dir "$E2E_WORK" --import APRIL.CSV
    e2e_expect_eq "the second import's status" 2 "$status"
    e2e_expect_eq "its message" "quentaro: IMPORT.LOG: another quentaro --import is running in this \
folder; nothing was imported" "$(cat "$E2E_DIR/err")"
    wait "$first" || e2e_fail "the first import failed"
    sums "$E2E_WORK" | cmp -s - "$E2E_DIR/imported.sums" || e2e_fail "the first import's rows"
    count=$((count + 1))
fi
echo "imports of $fast_ms and $slow_ms ms without and with the slow shim; $rounds kills," \
    "$killed_with_rows statements with their rows before them"
E2E_PASSED=$count e2e_pass
