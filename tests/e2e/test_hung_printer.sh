#!/usr/bin/env bash
# A printer command that hangs (it never reads and never ends): the print shows error 24 after
# the 10 seconds of the printer time-out and leaves no process behind; and a SIGTERM while the
# program waits for such a command ends it within a few seconds, under a plain sh, with the
# terminal given back in its original mode and again no process left.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
e2e_write_statement "$E2E_WORK/HUNG.STA" "JOHN Q. PUBLIC" 100

# The command's own argument makes it ours among the processes of the machine.
hung="sleep 1000.$$"
command_runs() {
    e2e_process_running "^(sh -c )?$hung"
}
command_ended() {
    ! command_runs
}

# print_one: from the main menu, the statement loaded and printed in one copy.
print_one() {
    e2e_load "hung.sta"
    e2e_type M
    e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
    e2e_type P
    e2e_answer "Enter Number of Copies to Print: " 1
    e2e_wait_for "Press any key to stop printing"
    e2e_poll "the printer command to start" command_runs
}

# The time-out: the error screen, the command ended.
e2e_open_menu --printer "|$hung"
print_one
E2E_TIMEOUT=$((E2E_TIMEOUT + 10)) e2e_wait_for "Error No. 24 has occured. [ENTER] for menu:"
# A killed process needs a moment to go; one that is left keeps running and fails the wait.
e2e_poll "the hung command to end after error 24" command_ended
e2e_keys Enter
e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
e2e_quit

# A signal during the wait.
e2e_start_shell
e2e_type "stty -a >before; sh -c 'echo \$\$ >pid; exec $(printf %q "$QUENTARO") --printer \"|$hung\"'; echo \$? >rc; stty -a >after; echo >done"
e2e_keys Enter
e2e_wait_file "$E2E_WORK/pid"
e2e_wait_for "Press any key"
e2e_keys Space
e2e_wait_settled "Customer  :"
print_one
start=$(date +%s%N)
kill -TERM "$(cat "$E2E_WORK/pid")"
e2e_wait_file "$E2E_WORK/done"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "the program ended ${elapsed_ms} ms after SIGTERM"
[ "$elapsed_ms" -le 3000 ] || e2e_fail "the program took ${elapsed_ms} ms to end after SIGTERM"
e2e_expect_eq "exit status after SIGTERM" 143 "$(cat "$E2E_WORK/rc")"
if ! diff "$E2E_WORK/before" "$E2E_WORK/after" >"$E2E_DIR/diff"; then
    cat "$E2E_DIR/diff" >&2
    e2e_fail "the terminal modes differ after SIGTERM"
fi
e2e_expect_eq "alternate screen after SIGTERM" 0 "$(e2e_format '#{alternate_on}')"
e2e_expect_eq "cursor shown after SIGTERM" 1 "$(e2e_format '#{cursor_flag}')"
e2e_poll "the hung command to end with the program" command_ended
E2E_PASSED=2 e2e_pass
