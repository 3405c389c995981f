#!/usr/bin/env bash
# A key stops a print run to a slow printer command at the end of a row. 200 copies go to a
# command that reads 100 bytes every 20 ms and writes each piece out as it comes; once the
# screen shows "Press any key to stop printing" and the command has read a few rows, "y" brings
# the main menu. The command then finishes on its own: after the key it reads at most 16 KiB
# more (and the little it read while the key was on its way), and all it printed is the run's
# first bytes up to a CR LF: the printer's head never stays inside a row for the next job.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
command -v perl >/dev/null 2>&1 || {
    echo "skipped: perl is not installed"
    exit 0
}
e2e_default_setup
e2e_write_statement "$E2E_WORK/SLOW.STA" "JOHN Q. PUBLIC" 100

mark="quentaro-e2e-stop-rows-$$"
cat >"$E2E_WORK/reader.pl" <<'PERL'
# A slow printer: 100 bytes every 20 ms, each piece written out at once as it came.
open(my $out, ">>", "GOT") or die;
while (sysread(STDIN, my $bytes, 100)) {
    syswrite($out, $bytes);
    select(undef, undef, undef, 0.02);
}
PERL

bytes_of() {
    stat -c %s "$1" 2>/dev/null || echo 0
}
bytes_at_least() {
    [ "$(bytes_of "$1")" -ge "$2" ]
}
menu_again() {
    ! e2e_screen_has "Press any key to stop printing" && e2e_screen_has "Customer  :  JOHN Q. PUBLIC"
}
command_ended() {
    ! e2e_process_running "^perl reader.pl $mark ?\$"
}

e2e_open_menu --printer "|perl reader.pl $mark"
e2e_load "slow.sta"
e2e_type M
e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
e2e_type P
e2e_answer "Enter Number of Copies to Print: " 200
e2e_wait_for "Press any key to stop printing"
e2e_poll "the command to read a few rows" bytes_at_least "$E2E_WORK/GOT" 2000
e2e_screen_has "Press any key to stop printing" || e2e_fail "the run ended before the key"
at_key=$(bytes_of "$E2E_WORK/GOT")
e2e_type y
e2e_poll "the main menu after the key" menu_again
e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
if e2e_screen_has "Error No." || e2e_screen_has "(Y/N)"; then
    e2e_fail "the key led to an error or answered a later question"
fi
E2E_TIMEOUT=$((E2E_TIMEOUT + 30)) e2e_poll "the printer command to finish on its own" command_ended
e2e_quit

got=$(bytes_of "$E2E_WORK/GOT")
after=$((got - at_key))
echo "after the key the command read $after bytes, $got in all"
# 16 KiB, and what was read while the key was on its way.
[ "$after" -le $((16384 + 2048)) ] || e2e_fail "the command read $after bytes after the key"
[ "$after" -gt 0 ] || e2e_fail "the command read nothing after the key"
e2e_expect_eq "the last two bytes the command read" "0d0a" \
    "$(tail -c 2 "$E2E_WORK/GOT" | od -An -tx1 | tr -d ' \n')"
# All of it is the run's first bytes: the same copies printed by --print into a file.
cd "$E2E_WORK"
e2e_run --print SLOW.STA --copies 200 --printer ALL.PRN
e2e_expect_eq "the status of the reference print" 0 "$status"
[ "$(bytes_of "$E2E_WORK/ALL.PRN")" -gt "$got" ] || e2e_fail "the reference print is short"
cmp -s -n "$got" "$E2E_WORK/GOT" "$E2E_WORK/ALL.PRN" ||
    e2e_fail "the command got other bytes than the run's first $got"
e2e_pass
