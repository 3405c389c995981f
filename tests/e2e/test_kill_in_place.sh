#!/usr/bin/env bash
# The saves that rewrite a file in place, killed with SIGKILL at random moments: a statement
# with a second hard link, a writable statement in a folder the user may not write (its journal
# in the user's state folder), and another user's writable statement in a folder with the
# sticky bit. The real program saves two statements over one file in turn, again and again,
# with every write, sync and cut of a file held 20 ms (an LD_PRELOAD shim), and is killed at a
# random moment; once the next program has started in that folder, the file is the one
# statement or the other, byte for byte, and no journal is left. E2E_IN_PLACE_ROUNDS kills on
# each path (300 by default), by E2E_IN_PLACE_WORKERS programs at once on each (3).
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
rounds="${E2E_IN_PLACE_ROUNDS:-300}"
workers="${E2E_IN_PLACE_WORKERS:-3}"
# The other user of the last two paths: nobody, whose files the tests make as root.
other_uid=65534

slow_writes="$(e2e_slow_writes_shim)"
[ -n "$slow_writes" ] || e2e_fail "the shim that holds the writes does not build (g++)"
# The other user must reach the program, the shim and the folders.
chmod 755 "$E2E_DIR"
# The two statements differ in length, so that a rewrite of the shorter over the longer cut
# short before its end leaves a mixture of both.
e2e_write_long_statement "$E2E_DIR/FIRST.STA" "FIRST CUSTOMER" 3
e2e_write_long_statement "$E2E_DIR/SECOND.STA" "SECOND CUSTOMER" 7

paths=(hardlink)
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
    paths+=(readonly sticky)
else
    echo "skipped: the folder the user may not write and the sticky folder: they need root" \
        "(to make another user's files) and setpriv (util-linux)"
fi

# setup_folder PATH WORKER: the working folder of one worker, with STATESET, the two statements
# and TARGET.STA to save over; its state folder beside it.
setup_folder() {
    local path="$1" worker="$2" work="$E2E_DIR/$1-$2" state="$E2E_DIR/state-$1-$2"
    mkdir -p "$work" "$state"
    cp "$E2E_ROOT/data/STATESET" "$E2E_DIR/FIRST.STA" "$E2E_DIR/SECOND.STA" "$work/"
    cp "$E2E_DIR/FIRST.STA" "$work/TARGET.STA"
    case "$path" in
        hardlink) ln "$work/TARGET.STA" "$work/LINK.STA" ;;
        readonly)
            chmod 644 "$work"/*.STA "$work/STATESET"
            chmod 666 "$work/TARGET.STA"
            chmod 755 "$work"
            chown "$other_uid:$other_uid" "$state"
            ;;
        sticky)
            chmod 644 "$work"/*.STA "$work/STATESET"
            chmod 666 "$work/TARGET.STA"
            chmod 1777 "$work"
            chown "$other_uid:$other_uid" "$state"
            ;;
    esac
}

# The journals a round may leave: beside the file, or in the state folder.
journals_left() {
    local work="$1" state="$2"
    shopt -s nullglob
    local left=("$work"/.QUENTARO-*.JNL "$state"/quentaro/.QUENTARO-*.JNL)
    shopt -u nullglob
    echo "${#left[@]}"
}

# The program has saved in this round: the file is no longer as the round found it.
target_saved() {
    [ "$(stat -c '%i %y' "$work/TARGET.STA")" != "$stamp" ]
}

target_is_whole() {
    cmp -s "$1/TARGET.STA" "$E2E_DIR/FIRST.STA" || cmp -s "$1/TARGET.STA" "$E2E_DIR/SECOND.STA"
}

# One worker: rounds of start, a burst of saves, a kill; the file checked after the next start.
run_worker() {
    local path="$1" worker="$2" count="$3"
    local work="$E2E_DIR/$path-$worker" state="$E2E_DIR/state-$path-$worker"
    local cycle=$'Lfirst.sta\rMStarget.sta\rLsecond.sta\rMStarget.sta\r' burst="" i
    for ((i = 0; i < 20; i++)); do burst+="$cycle"; done
    local as=""
    if [ "$path" != hardlink ]; then
        as="setpriv --reuid=$other_uid --regid=$other_uid --clear-groups"
    fi
    local command="cd $(e2e_quote "$work") && exec $as env TERM=$(e2e_quote "$E2E_TERM")"
    command+=" LANG=C.UTF-8 XDG_STATE_HOME=$(e2e_quote "$state")"
    # A sanitizer runtime would insist on coming first among the loaded libraries.
    command+=" LD_PRELOAD=$(e2e_quote "$slow_writes") ASAN_OPTIONS=verify_asan_link_order=0"
    command+=" $(e2e_quote "$QUENTARO") 2>>$(e2e_quote "$E2E_DIR/stderr-$path-$worker")"
    local inside=0 mixed=0 round stamp pid
    for ((round = 0; round <= count; round++)); do
        E2E_SESSION="k-$path-$worker-$round"
        e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 "$command"
        # The start has swept what the kill before left.
        e2e_wait_for "Press any key"
        if ! target_is_whole "$work"; then
            cp "$work/TARGET.STA" "$E2E_DIR/broken-$path-$worker.sta"
            e2e_fail "$path, round $round: after the start TARGET.STA is neither statement" \
                "($(wc -c <"$work/TARGET.STA") bytes)"
        fi
        [ "$(journals_left "$work" "$state")" -eq 0 ] ||
            e2e_fail "$path, round $round: the start left a journal"
        pid="$(e2e_format '#{pane_pid}')"
        if ((round == count)); then
            kill -KILL "$pid"
            e2e_poll "the end of the last program" e2e_program_gone "$pid"
            e2e_tmux kill-session -t "$E2E_SESSION"
            break
        fi
        # The longer statement in place (the file keeps its inode, links and owner), so that
        # the first save, of the shorter one, leaves a mixture while it runs.
        cp "$E2E_DIR/SECOND.STA" "$work/TARGET.STA"
        stamp="$(stat -c '%i %y' "$work/TARGET.STA")"
        e2e_keys Space
        e2e_type "$burst"
        # Once the saves are under way, the kill comes at a random moment within the next 0.3 s.
        # The first write is looked for every 5 ms: the first save's cut comes 20 ms after it.
        local deadline=$((SECONDS + E2E_TIMEOUT))
        until target_saved; do
            [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$path round $round: no save began"
            sleep 0.005
        done
        sleep "0.$(printf '%03d' $((RANDOM % 300)))"
        kill -KILL "$pid"
        e2e_poll "the end of $path round $round" e2e_program_gone "$pid"
        e2e_tmux kill-session -t "$E2E_SESSION"
        if [ "$(journals_left "$work" "$state")" -gt 0 ]; then
            inside=$((inside + 1))
        fi
        target_is_whole "$work" || mixed=$((mixed + 1))
    done
    echo "$inside $mixed" >"$E2E_DIR/counts-$path-$worker"
}

pids=()
for path in "${paths[@]}"; do
    for ((worker = 1; worker <= workers; worker++)); do
        setup_folder "$path" "$worker"
        share=$((rounds / workers + (worker <= rounds % workers ? 1 : 0)))
        (run_worker "$path" "$worker" "$share") &
        pids+=($!)
    done
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
[ "$failed" -eq 0 ] || e2e_fail "a worker failed (above)"

for path in "${paths[@]}"; do
    inside=0 mixed=0
    for ((worker = 1; worker <= workers; worker++)); do
        read -r a b <"$E2E_DIR/counts-$path-$worker"
        inside=$((inside + a)) mixed=$((mixed + b))
    done
    # A test whose kills never fell inside a rewrite would prove nothing.
    [ "$inside" -gt 0 ] || e2e_fail "$path: no kill fell inside a rewrite"
    echo "$path: $rounds kills, the file whole after every next start; $inside fell inside a" \
        "rewrite and left its journal, $mixed left a mixture that the next start put back"
done
E2E_PASSED=${#paths[@]} e2e_pass
