#!/usr/bin/env bash
# The README's "Your first statement", key by key, on the real binary in a folder that --init
# made: the letterhead with F5 then 1 (plain print), a statement with N, one copy with P, the
# save with S, the quit with F2, S and Enter. The copy names the company, the file holds the
# statement, STATESET the letterhead.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
rmdir "$E2E_WORK"
"$QUENTARO" --init --dir "$E2E_WORK" >/dev/null || e2e_fail "--init could not make the folder"

e2e_open_menu
e2e_type_letterhead
e2e_type N
e2e_wait_settled "[Press 1-4]"
grep -qF '"ACME SUPPLY CO."' "$E2E_WORK/STATESET" || e2e_fail "the letterhead was not saved at once"
e2e_type 2
e2e_wait_settled "Customer  :"

e2e_enter_statement
e2e_type M
e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
e2e_type P
e2e_answer "Enter Number of Copies to Print: " 1
e2e_wait_for "Print cut-and-paste labels and envelope insert? (Y/N)"
e2e_type N
e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
e2e_type S
e2e_answer "Enter Filename (8 Char. Max + 3 Char. Ext.): " PUBLIC.STA
e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
e2e_quit

printed="$E2E_WORK/PRINTER.PRN"
grep -qF "ACME SUPPLY CO." "$printed" || e2e_fail "the copy does not name the company"
grep -qF "TO:    JOHN Q. PUBLIC" "$printed" || e2e_fail "the copy does not name the customer"
e2e_expect_eq "the saved statement's first line" \
    '"JOHN Q. PUBLIC","44 ELM ROAD","DECATUR, IL 62521",100,"L",36' \
    "$(head -n 1 "$E2E_WORK/PUBLIC.STA" | tr -d '\r')"
e2e_pass
