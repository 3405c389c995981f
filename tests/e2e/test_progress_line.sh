#!/usr/bin/env bash
# The progress line of a month-end command on a real terminal (tmux), its standard error the
# terminal: --print over four statements to a printer command that waits, for each statement,
# until the test lets it go. The line shows the statement being printed, steps aside for the
# message about a statement without lines and comes back under it, and is gone at the end;
# with standard error in a file, nothing of it is written.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
cd "$E2E_WORK"

"$QUENTARO" --init >/dev/null
e2e_write_statement A.STA "ABLE" 10
e2e_write_statement B.STA "BAKER" 20
e2e_write_statement C.STA "COLE" 30
printf '"EMPTY","","",5,"L",0\r\n0,"",0\r\n' >EMPTY.STA
# Job N (from 0) waits for the file go.N; the job's number is the count of jobs before it.
gate='|cat >/dev/null; n=$(ls job.* 2>/dev/null | wc -l); touch job.$n; '
gate+='while [ ! -e go.$n ]; do sleep 0.05; done'

command="cd $(e2e_quote "$E2E_WORK") && env -u NO_COLOR TERM=$(e2e_quote "$E2E_TERM") LANG=C.UTF-8"
command+=" $(e2e_quote "$QUENTARO" --print A.STA EMPTY.STA B.STA C.STA --printer "$gate");"
command+=" echo \"status \$?\"; sleep 600"
e2e_new_session "$command"

# The first statement prints: the line says so, on the row the cursor stands on.
e2e_wait_file job.0
e2e_wait_for "1 of 4  A.STA"
e2e_expect_eq "the progress line" "1 of 4  A.STA" "$(e2e_row 1)"
touch go.0
# The message about EMPTY.STA stands alone on its row, the line under it.
e2e_wait_file job.1
e2e_wait_for "quentaro: EMPTY.STA: no lines to print"
e2e_expect_eq "the message's row" "quentaro: EMPTY.STA: no lines to print" "$(e2e_row 1)"
# Drawn again at once: at EMPTY.STA, or already at B.STA (the next step redraws it only when a
# tenth of a second has passed since the last drawing).
under_the_message() { [[ "$(e2e_row 2)" =~ ^(2\ of\ 4\ \ EMPTY|3\ of\ 4\ \ B)\.STA$ ]]; }
e2e_poll "the progress line under the message" under_the_message
touch go.1
e2e_wait_file job.2
under_the_message() { [[ "$(e2e_row 2)" =~ ^[234]\ of\ 4\ \ (EMPTY|B|C)\.STA$ ]]; }
e2e_poll "the progress line while C.STA prints" under_the_message
touch go.2
# The end: the line erased, nothing of it left on the screen.
e2e_wait_for "status 2"
e2e_expect_eq "the rows at the end" "quentaro: EMPTY.STA: no lines to print
status 2" "$(e2e_screen | sed '/^$/d')"

# Standard error a file: the message alone, no progress, no carriage return.
rm -f job.* go.*
touch go.0 go.1 go.2
set +e
"$QUENTARO" --print A.STA EMPTY.STA B.STA C.STA --printer "$gate" 2>"$E2E_DIR/err" </dev/null
status=$?
set -e
e2e_expect_eq "status with a file" 2 "$status"
e2e_expect_eq "standard error in a file" "quentaro: EMPTY.STA: no lines to print" \
    "$(cat "$E2E_DIR/err")"

E2E_PASSED=2 e2e_pass
