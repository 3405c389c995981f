#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT in the middle of a command give the terminal back in its original
# mode, under a plain sh: with half a name typed into the line editor, on the review screen of a
# loaded statement, and while the terminal is too small and the request to enlarge it stands.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
cp "$E2E_ROOT/tests/data/bad/stmt_good.sta" "$E2E_WORK/GOOD.STA"
e2e_start_shell

# reach_STATE: from the main menu to the state the signal finds.
reach_line_editor() {
    e2e_keys N
    e2e_wait_for "Customer's  Name:"
    e2e_type "HALF A NA"
    e2e_wait_for "Customer's  Name: HALF A NA"
}
reach_review() {
    e2e_type $'Lgood.sta\r'
    e2e_wait_for "WIDGETS"
}
reach_too_small() {
    e2e_tmux resize-window -t "$E2E_SESSION" -x 79 -y 24
    e2e_wait_for "Please enlarge the terminal to 80x25"
}

count=0
for state in line_editor review too_small; do
    for name in TERM HUP INT; do
        rm -f "$E2E_WORK"/{pid,rc,before,after,done}
        e2e_type "ulimit -c 0; stty -a >before; sh -c 'echo \$\$ >pid; exec $(printf %q "$QUENTARO")'; echo \$? >rc; stty -a >after; echo >done"
        e2e_keys Enter
        e2e_wait_file "$E2E_WORK/pid"
        e2e_wait_started
        e2e_wait_for "Press any key"
        e2e_keys Space
        e2e_wait_settled "Customer  :"
        "reach_$state"
        kill "-$name" "$(cat "$E2E_WORK/pid")"
        e2e_wait_file "$E2E_WORK/done"

        what="SIG$name on the $state screen"
        e2e_expect_eq "exit status after $what" "$((128 + $(kill -l "$name")))" "$(cat "$E2E_WORK/rc")"
        if [ "$state" = too_small ]; then
            # The modes compare at one size: the size itself changed on purpose.
            sed -i 's/rows [0-9]*; columns [0-9]*;//' "$E2E_WORK/before" "$E2E_WORK/after"
        fi
        if ! diff "$E2E_WORK/before" "$E2E_WORK/after" >"$E2E_DIR/diff"; then
            cat "$E2E_DIR/diff" >&2
            e2e_fail "the terminal modes differ after $what"
        fi
        e2e_expect_eq "alternate screen after $what" 0 "$(e2e_format '#{alternate_on}')"
        e2e_expect_eq "cursor shown after $what" 1 "$(e2e_format '#{cursor_flag}')"
        e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
        e2e_keys C-l
        count=$((count + 1))
    done
done
E2E_PASSED=$count e2e_pass
