#!/usr/bin/env bash
# Without STATESET the program ends with the fatal message after the start-up notice; once the
# terminal is given back the message stands on stderr with a hint on how to create the file.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_start
e2e_wait_for "Press any key"
e2e_keys Space
status="$(e2e_wait_exit)"
e2e_expect_eq "exit status" 1 "$status"
e2e_expect_eq "first line on stderr" "Error 53  at pgm-ctr:" "$(head -n 1 "$E2E_DIR/stderr" | cut -c1-21)"
e2e_expect_eq "lines on stderr" 2 "$(wc -l <"$E2E_DIR/stderr")"
grep -qF "quentaro --init" "$E2E_DIR/stderr" || e2e_fail "no hint on creating STATESET"
[ ! -e "$E2E_WORK/STATESET" ] || e2e_fail "a STATESET was created"
e2e_expect_eq "alternate screen after the end" 0 "$(e2e_format '#{alternate_on}')"
e2e_pass
