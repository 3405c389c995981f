#!/usr/bin/env bash
# A key stops a print run to a slow printer command at once. 200 copies (about 1 KB each) go to
# a command that reads 100 lines a second, then to one that reads 10 (the whole run would take
# minutes); a second into the run, once the command has read that many lines and the screen
# shows "Press any key to stop printing", "y" brings the main menu within a second, with no
# error screen, and the labels question never comes (the key is taken, it answers nothing
# later). The command gets the end of its input: the 100-lines one finishes on its own on what
# the pipe held, at most 16 KiB after the key. A new print after a stop never runs beside the
# draining command, and a storm of keys stops that print too. At the quit, and when the
# terminal closes during a run, no command is left.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
e2e_write_statement "$E2E_WORK/SLOW.STA" "JOHN Q. PUBLIC" 100

mark="quentaro-e2e-print-stop-$$"

bytes_of() {
    stat -c %s "$1" 2>/dev/null || echo 0
}
lines_of() {
    if [ -e "$1" ]; then wc -l <"$1"; else echo 0; fi
}
lines_at_least() {
    [ "$(lines_of "$1")" -ge "$2" ]
}
menu_again() {
    ! e2e_screen_has "Press any key to stop printing" && e2e_screen_has "Customer  :  JOHN Q. PUBLIC"
}
now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# reader RATE: a printer command that reads RATE lines a second and appends each to GOTRATE;
# its last argument makes it ours among the processes of the machine.
reader() {
    local delay
    delay="$(awk -v r="$1" 'BEGIN { printf "%.2f", 1 / r }')"
    printf "sh -c 'while read l; do printf \"%%s\\\\n\" \"\$l\" >> GOT%s; sleep %s; done' %s-%slps" \
        "$1" "$delay" "$mark" "$1"
}
command_runs() {
    e2e_process_running "^sh -c while read l.* $mark-${1}lps ?\$"
}
command_ended() {
    ! command_runs "$1"
}

# start_run RATE: from the main menu, the statement loaded and 200 copies begun; returns once
# the command has read a second's worth of lines while the stop line stands.
start_run() {
    e2e_load "slow.sta"
    e2e_type M
    e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
    e2e_type P
    e2e_answer "Enter Number of Copies to Print: " 200
    e2e_wait_for "Press any key to stop printing"
    e2e_poll "the command to read $1 lines" lines_at_least "$E2E_WORK/GOT$1" "$1"
    e2e_screen_has "Press any key to stop printing" || e2e_fail "the run ended before the key"
}

# stop_run RATE: the key, then the main menu within a second, nothing asked, no error.
stop_run() {
    local sent shown
    sent=$(now_ms)
    e2e_type y
    e2e_poll "the main menu after the key" menu_again
    shown=$(now_ms)
    echo "$1 lines a second: the main menu $((shown - sent)) ms after the key"
    [ $((shown - sent)) -le 1000 ] || e2e_fail "the main menu came $((shown - sent)) ms after the key"
    e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
    e2e_expect_eq "row 16 of the main menu" "" "$(e2e_row 16)"
    if e2e_screen_has "Error No." || e2e_screen_has "(Y/N)" || e2e_screen_has "Ready paper"; then
        e2e_fail "the key led to an error or answered a later question"
    fi
}

# 100 lines a second: the command drains what the pipe held and ends on its own.
e2e_open_menu --printer "|$(reader 100)"
start_run 100
at_key=$(bytes_of "$E2E_WORK/GOT100")
stop_run 100
E2E_TIMEOUT=$((E2E_TIMEOUT + 60)) e2e_poll "the printer command to finish on its own" \
    command_ended 100
after=$(($(bytes_of "$E2E_WORK/GOT100") - at_key))
echo "after the key the command read $after bytes"
# What the pipe held, and the few lines read while the key was on its way.
[ "$after" -le $((16384 + 1024)) ] || e2e_fail "the command read $after bytes after the key"
copies="$(grep -c 'COPY' "$E2E_WORK/GOT100" || true)"
[ "$copies" -ge 1 ] && [ "$copies" -lt 200 ] || e2e_fail "the command took $copies copies"
e2e_quit

# 10 lines a second: then a second print waits for the draining command (showing the stop
# line) and never runs beside it; keys stop that one too, and the quit ends the command.
e2e_open_menu --printer "|$(reader 10)"
start_run 10
stop_run 10
command_runs 10 || e2e_fail "the stopped command did not drain on its own"
e2e_type P
e2e_answer "Enter Number of Copies to Print: " 200
e2e_wait_for "Press any key to stop printing"
count_commands() {
    local stat n=0
    for stat in /proc/[0-9]*/cmdline; do
        [[ "$(tr '\0' ' ' 2>/dev/null <"$stat")" =~ ^sh\ -c\ while\ read\ l.*\ $mark-10lps\ ?$ ]] &&
            n=$((n + 1))
    done
    echo "$n"
}
e2e_expect_eq "printer commands while the second print waits" 1 "$(count_commands)"
# A storm of keys: the first stops the print, the main menu ignores the others.
e2e_type "$(e2e_repeat x 40)"
e2e_poll "the main menu after the keys" menu_again
e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
e2e_expect_eq "row 16 after the keys" "" "$(e2e_row 16)"
e2e_quit
command_ended 10 || e2e_fail "a printer command outlived the program"

# The terminal closes in the middle of a run: the program and its command end.
rm -f "$E2E_WORK/GOT10"
e2e_open_menu --printer "|$(reader 10)"
start_run 10
program_runs() {
    e2e_process_running "^[^ ]*quentaro --printer .*$mark-10lps"
}
program_runs || e2e_fail "the program is not found"
e2e_tmux kill-session -t "$E2E_SESSION"
program_ended() {
    ! program_runs && command_ended 10
}
e2e_poll "the program and its command to end with the terminal" program_ended
E2E_PASSED=3 e2e_pass
