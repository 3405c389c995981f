#!/usr/bin/env bash
# A whole statement typed on the real binary: "N", the customer block, the balance forward,
# two lines, the answers and no own comment; the review screen then lists it in its columns
# with the running balances, the comment on row 23 and the command bar on row 25.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup

e2e_open_menu
e2e_enter_statement

line="$(e2e_repeat ═ 79)"
declare -A expected=(
    [1]="$(e2e_row_with 1 ITEM# 7 DATE 16 INVOICE 28 DESCRIPTION 48 CHARGES 60 CREDITS 73 BALANCE)"
    [2]="$line"
    [3]="$(e2e_row_with 24 "Balance Forward" 73 '$100.00')"
    [4]="$(e2e_row_with 2 1 6 03/01/89 16 A1001 24 WIDGETS 49 '$25.50' 73 '$125.50')"
    [5]="$(e2e_row_with 2 2 6 03/05/89 24 PAYMENT 61 '$40.00' 74 '$85.50')"
    [23]="Please pay last amount in 'Balance' column."
    [24]="$line"
    [25]="$(e2e_row_with 1 "E Edit Transact O Edit Other A Add Transact D Del Transact" 66 "M Menu")"
)
for row in $(seq 1 25); do
    e2e_expect_eq "review row $row" "${expected[$row]:-}" "$(e2e_row "$row")"
done
# The key letters of the bar in the key pair of scheme 3, the labels in the normal pair.
for column in 1 17 30 45 66; do
    e2e_expect_colors 25 "$column" "$column" 14 0
done
e2e_expect_colors 25 3 15 15 0
e2e_expect_colors 25 68 71 15 0
e2e_expect_colors 2 1 79 9 0

# "M" leads back to the main menu, which names the customer.
e2e_type M
e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
e2e_quit
e2e_pass
