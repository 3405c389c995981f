#!/usr/bin/env bash
# The real program saves two statements over one file in turn, again and again, and is killed
# with SIGKILL at a random moment of that: after every kill the file holds the one statement or
# the other, byte for byte, never a mix of both and never a part; the hidden temporary file a kill
# inside a save leaves is gone once the next program has started. E2E_KILL_ROUNDS rounds (50 by
# default; more locally).
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
rounds="${E2E_KILL_ROUNDS:-50}"

e2e_write_long_statement "$E2E_WORK/FIRST.STA" "FIRST CUSTOMER" 3
e2e_write_long_statement "$E2E_WORK/SECOND.STA" "SECOND CUSTOMER" 7

# One cycle: load the one, save it over TARGET.STA, load the other, save it there too.
cycle=$'Lfirst.sta\rMStarget.sta\rLsecond.sta\rMStarget.sta\r'
burst=""
for ((i = 0; i < 20; i++)); do burst+="$cycle"; done

# Every other round the program runs with its writes to files and its syncs held up for 20 ms
# each (an LD_PRELOAD shim), so that the kill falls inside a save in many rounds.
slow_sync="$(e2e_slow_writes_shim 20)"

# The program as the session's own process (exec), so that its pid is the pane's.
start_program() {
    local command="cd $(e2e_quote "$E2E_WORK") && exec env TERM=$(e2e_quote "$E2E_TERM") LANG=C.UTF-8"
    if [ -n "$1" ]; then
        # A sanitizer runtime would insist on coming first among the loaded libraries.
        command+=" LD_PRELOAD=$(e2e_quote "$1") ASAN_OPTIONS=verify_asan_link_order=0"
    fi
    command+=" $(e2e_quote "$QUENTARO") 2>$(e2e_quote "$E2E_DIR/stderr")"
    e2e_new_session "$command"
}

target_is_whole() {
    cmp -s "$E2E_WORK/TARGET.STA" "$E2E_WORK/FIRST.STA" ||
        cmp -s "$E2E_WORK/TARGET.STA" "$E2E_WORK/SECOND.STA"
}

# The program has saved at least once in this round: the file is no longer the copy put there
# (another file, or the same written again).
target_saved() {
    [ "$(stat -c '%i %y' "$E2E_WORK/TARGET.STA")" != "$stamp" ]
}

leftovers() {
    shopt -s nullglob
    left=("$E2E_WORK"/.QUENTARO-*.TMP)
    shopt -u nullglob
}

mid_save=0
changed=0
for ((round = 1; round <= rounds; round++)); do
    if ((round % 2)); then
        cp "$E2E_WORK/FIRST.STA" "$E2E_WORK/TARGET.STA"
    else
        cp "$E2E_WORK/SECOND.STA" "$E2E_WORK/TARGET.STA"
    fi
    cp "$E2E_WORK/TARGET.STA" "$E2E_DIR/before.sta"
    stamp="$(stat -c '%i %y' "$E2E_WORK/TARGET.STA")"
    if ((round % 2)) || [ -z "$slow_sync" ]; then
        start_program ""
    else
        start_program "$slow_sync"
    fi
    e2e_wait_for "Press any key"
    # The program removes at its start what the kill of the round before left.
    leftovers
    [ ${#left[@]} -eq 0 ] || e2e_fail "round $round: the start left ${left[*]}"
    e2e_keys Space
    e2e_wait_settled "Customer  :"
    pid="$(e2e_format '#{pane_pid}')"
    e2e_type "$burst"
    # Once the saves are under way, the kill comes at a random moment within the next 0.3 s.
    e2e_poll "the first save of round $round" target_saved
    sleep "0.$(printf '%03d' $((RANDOM % 300)))"
    kill -KILL "$pid"
    # The pane dies with its program (tmux may lose the exit status; the file is what counts).
    e2e_poll "the end of round $round" e2e_program_gone "$pid"

    if ! target_is_whole; then
        cp "$E2E_WORK/TARGET.STA" "$E2E_DIR/broken.sta"
        e2e_fail "round $round: TARGET.STA is neither statement ($(wc -c <"$E2E_WORK/TARGET.STA") bytes)"
    fi
    cmp -s "$E2E_WORK/TARGET.STA" "$E2E_DIR/before.sta" || changed=$((changed + 1))
    # A kill between the temporary file and its rename leaves that file, hidden, and nothing else;
    # the next start removes it.
    leftovers
    if [ ${#left[@]} -gt 0 ]; then
        mid_save=$((mid_save + 1))
    fi
    extra="$(cd "$E2E_WORK" && ls -A | grep -v -x -e STATESET -e FIRST.STA -e SECOND.STA \
        -e TARGET.STA -e "\.QUENTARO-$pid-[0-9]*\.TMP" || true)"
    [ -z "$extra" ] || e2e_fail "round $round left files behind: $extra"
done
# One more start clears what the last kill left.
start_program ""
e2e_wait_for "Press any key"
leftovers
[ ${#left[@]} -eq 0 ] || e2e_fail "the last start left ${left[*]}"
kill -KILL "$(e2e_format '#{pane_pid}')"
echo "$rounds kills: the file was whole every time; $changed held the other statement, $mid_save kills fell inside a save"
E2E_PASSED=$rounds e2e_pass
