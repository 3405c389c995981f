#!/usr/bin/env bash
# The README's "Your first statement", key by key, on the real binary in a folder that --init
# made: the letterhead with F5 then 1 (plain print), a statement with N, one copy with P, the
# save with S; the next customer: N shows the clear-data screen, 1 clears the statement, N
# again asks for the new customer, whose statement is saved too; the quit with F2, S and Enter.
# The copy names the company, each file holds its statement, STATESET the letterhead.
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

# The next customer: with one in memory, N shows the clear-data screen first; 1 clears the
# statement and the menu stands with its banner; then N asks for the new customer.
e2e_type N
e2e_wait_settled "[Press 1-3]"
for option in "[1] Clear entire statement" \
    "[2] Clear statement, retain name and address, set bal. forward=final bal." \
    "[3] Clear statement, retain name and address, set bal. forward=zero"; do
    e2e_screen_has "$option" || e2e_fail "the clear-data screen lacks \"$option\""
done
e2e_type 1
e2e_wait_settled "Customer  :"
e2e_expect_eq "customer row after clearing" "$(e2e_row_with 1 "║  Customer  :" 80 "║")" "$(e2e_row 9)"
e2e_screen_has "█" || e2e_fail "the main menu shows no banner after the clear"
e2e_type N
e2e_answer "Customer's  Name: " "ANNA B. SMITH"
e2e_answer "Customer Address: " "2101 OAK LANE"
e2e_answer "City, State, Zip: " "PEORIA, IL 61602"
e2e_answer "Enter Balance Forward \$" "0"
e2e_wait_for "Line No. 1"
e2e_answer "Enter Date of Transaction (MM/DD/YY): " "03/10/89"
e2e_answer "Enter Invoice No. or [ENTER] only if none: " "B2002"
e2e_answer "Transaction Description " "NAILS"
e2e_answer "Enter Charges / Debits \$ " "12"
e2e_answer "Enter Credits/Payments \$ " ""
e2e_wait_for "Add Another Transaction (Y/N)"
e2e_type n
e2e_wait_for "Enter your own comment (Y/N)"
e2e_type n
e2e_wait_settled "Please pay last amount in 'Balance' column"
e2e_type M
e2e_wait_settled "Customer  :  ANNA B. SMITH"
e2e_type S
e2e_answer "Enter Filename (8 Char. Max + 3 Char. Ext.): " SMITH.STA
e2e_wait_settled "Customer  :  ANNA B. SMITH"
e2e_quit

printed="$E2E_WORK/PRINTER.PRN"
grep -qF "ACME SUPPLY CO." "$printed" || e2e_fail "the copy does not name the company"
grep -qF "TO:    JOHN Q. PUBLIC" "$printed" || e2e_fail "the copy does not name the customer"
e2e_expect_eq "the saved statement's first line" \
    '"JOHN Q. PUBLIC","44 ELM ROAD","DECATUR, IL 62521",100,"L",36' \
    "$(head -n 1 "$E2E_WORK/PUBLIC.STA" | tr -d '\r')"
e2e_expect_eq "the first statement's lines" \
    $'"03/01/89","A1001","WIDGETS",25.5,0\n"03/05/89","","PAYMENT",0,40' \
    "$(sed -n 2,3p "$E2E_WORK/PUBLIC.STA" | tr -d '\r')"
e2e_expect_eq "the first statement's empty slots" '"","","",0,0' \
    "$(sed -n 4,37p "$E2E_WORK/PUBLIC.STA" | tr -d '\r' | sort -u)"
e2e_expect_eq "the first statement's closing record" '0,"",2' \
    "$(sed -n '38,$p' "$E2E_WORK/PUBLIC.STA" | tr -d '\r')"
e2e_expect_eq "the second statement" \
    $'"ANNA B. SMITH","2101 OAK LANE","PEORIA, IL 61602",0,"L",36\n"03/10/89","B2002","NAILS",12,0' \
    "$(head -n 2 "$E2E_WORK/SMITH.STA" | tr -d '\r')"
e2e_expect_eq "the second statement's closing record" '0,"",1' \
    "$(tail -n 1 "$E2E_WORK/SMITH.STA" | tr -d '\r')"
grep -qF '"ACME SUPPLY CO."' "$E2E_WORK/STATESET" || e2e_fail "the clear lost the letterhead"
e2e_pass
