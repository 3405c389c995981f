#!/usr/bin/env bash
# Names that are not files: a FIFO typed as the statement file name at "L" shows error 75 at
# once (no writer ever comes), and so does /dev/tty, which would otherwise read the keyboard as
# file data; Enter leads back to the menu. Batch printing of the FIFO ends with the same number.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
mkfifo "$E2E_WORK/PIPE.STA"

e2e_open_menu
for name in pipe.sta /dev/tty; do
    e2e_type L
    e2e_answer "Enter Filename (8 Char. Max + 3 Char. Ext.): " "$name"
    e2e_wait_for "Error No. 75 has occured. [ENTER] for menu:"
    e2e_keys Enter
    e2e_wait_settled "Customer  :"
done
e2e_quit
[ -p "$E2E_WORK/PIPE.STA" ] || e2e_fail "PIPE.STA is no longer a FIFO"

status=0
(cd "$E2E_WORK" && timeout 20 "$QUENTARO" --print PIPE.STA 2>"$E2E_DIR/batch.err") || status=$?
e2e_expect_eq "exit status of --print PIPE.STA" 2 "$status"
e2e_expect_eq "message of --print PIPE.STA" "quentaro: PIPE.STA: not a plain file (error 75)" "$(cat "$E2E_DIR/batch.err")"
E2E_PASSED=3 e2e_pass
