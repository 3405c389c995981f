#!/usr/bin/env bash
# Two quentaro --mail runs on one folder, two real processes: while the first one's mail command
# holds its message (it waits on a FIFO that this test controls), a second run sends nothing,
# says so and ends with status 2; let go, the first one finishes its run. No tmux needed.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux

cd "$E2E_WORK"
e2e_default_setup
e2e_write_statement ACME.STA "ACME SUPPLY" 100
printf 'File,Email\nACME.STA,ap@acme.example.com\n' >EMAIL.CSV
mkfifo hold
# The mail command keeps each message; the first one to run marks that it runs and then waits
# until the test lets it go, every later one ends at once. (A second run that got as far as its
# mail command would leave a second message.)
sendmail='cat >"message.$$"; if mkdir held 2>/dev/null; then : >running; read -r go <hold; fi'
first_pid=""
# A failed test ends the first run (and its mail command's group) with SIGTERM.
stop_first() {
    if [ -n "$first_pid" ]; then
        kill -TERM "$first_pid" 2>/dev/null || true
        wait "$first_pid" 2>/dev/null || true
        first_pid=""
    fi
}
trap 'stop_first; e2e_cleanup' EXIT

set +e
"$QUENTARO" --mail ACME.STA --from billing@example.com --sendmail "$sendmail" \
    >"$E2E_DIR/first.out" 2>"$E2E_DIR/first.err" </dev/null &
first_pid=$!
set -e
e2e_wait_file "$E2E_WORK/running"

# The first run is in its mail command, holding MAIL.LOG.
e2e_run --mail ACME.STA --from billing@example.com --sendmail "$sendmail"
e2e_expect_eq "status of the second run" 2 "$status"
e2e_expect_eq "message of the second run" \
    "quentaro: MAIL.LOG: another quentaro --mail is sending in this folder" "$(cat "$E2E_DIR/err")"
e2e_expect_eq "listing of the second run" "" "$(cat "$E2E_DIR/out")"
e2e_expect_eq "messages while the first one waits" 1 "$(ls message.* | wc -l)"

# Let go, the first run logs its message and ends well.
echo go >hold
set +e
wait "$first_pid"
first_status=$?
set -e
first_pid=""
e2e_expect_eq "status of the first run" 0 "$first_status"
e2e_expect_eq "listing of the first run" "ACME.STA: sent to ap@acme.example.com
1 statement sent" "$(cat "$E2E_DIR/first.out")"
e2e_expect_eq "log lines" 1 "$(wc -l <MAIL.LOG)"
e2e_expect_eq "messages in all" 1 "$(ls message.* | wc -l)"

# Now alone in the folder, a run finds the statement sent.
e2e_run --mail ACME.STA --from billing@example.com --sendmail "$sendmail"
e2e_expect_eq "status of the third run" 0 "$status"
grep -qF "ACME.STA: already sent to ap@acme.example.com" "$E2E_DIR/out" ||
    e2e_fail "the third run: $(cat "$E2E_DIR/out")"
E2E_PASSED=4 e2e_pass
