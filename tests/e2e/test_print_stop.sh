#!/usr/bin/env bash
# A key stops a print run to a slow printer command: 200 copies (about 1 KB each) go to a
# command that takes about 10 KB a second, so the whole run would take some 20 seconds; "y"
# pressed once the command has taken its first 10 KB (a second into the run) brings the main
# menu within 2 seconds, the labels question never comes (the key is taken, it answers nothing
# later), the command gets the end of its input and finishes on its own, and after the quit no
# command is left running.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
e2e_write_statement "$E2E_WORK/SLOW.STA" "JOHN Q. PUBLIC" 100

mark="quentaro-e2e-print-stop-$$"
# Takes 1 KB every 0.1 s and keeps what it took in RECEIVED.
slow="perl -e '\$|=1; while (sysread(STDIN, \$b, 1024)) { print \$b; select(undef, undef, undef, 0.1) }' $mark > RECEIVED"
e2e_open_menu --printer "|$slow"

e2e_load "slow.sta"
e2e_type M
e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
e2e_type P
e2e_answer "Enter Number of Copies to Print: " 200
e2e_wait_for "Press any key to stop printing"

received() {
    stat -c %s "$E2E_WORK/RECEIVED" 2>/dev/null || echo 0
}
received_some() {
    [ "$(received)" -ge 10240 ]
}
e2e_poll "the printer command to take 10 KB" received_some

menu_again() {
    ! e2e_screen_has "Press any key to stop printing" && e2e_screen_has "Customer  :  JOHN Q. PUBLIC"
}
start=$(date +%s%N)
e2e_type y
e2e_poll "the main menu after the key" menu_again
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "main menu ${elapsed_ms} ms after the key"
[ "$elapsed_ms" -le 2000 ] || e2e_fail "the main menu came ${elapsed_ms} ms after the key"
e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
e2e_expect_eq "row 16 of the main menu" "" "$(e2e_row 16)"
if e2e_screen_has "(Y/N)" || e2e_screen_has "Ready paper"; then
    e2e_fail "the key answered a later question"
fi

# The command drains what the pipe held and ends; it got only a part of the 200 copies.
# The command itself, not the program whose command line names it.
command_runs() {
    e2e_process_running "^(sh -c )?perl .*$mark"
}
command_ended() {
    ! command_runs
}
e2e_poll "the printer command to finish on its own" command_ended
copies="$(grep -c 'COPY' "$E2E_WORK/RECEIVED" || true)"
echo "the command took $copies copies of 200"
[ "$copies" -ge 1 ] && [ "$copies" -lt 200 ] || e2e_fail "the command took $copies copies"

e2e_quit
command_ended || e2e_fail "a printer command outlived the program"
e2e_pass
