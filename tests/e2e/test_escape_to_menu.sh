#!/usr/bin/env bash
# Escape at a line-editor field on the real binary returns to the main menu at once, with the
# highlight on New Statement: half a name typed leaves the statement empty (the banner comes
# back), a name entered before the Escape at the address stays; Escape at the file-name prompt
# too, also with a cursor key in the same instant. At the quit question Escape only erases what was typed. The prompts of "N" after a
# highlight move stand in the select pair (14 on 1), after none in the normal pair (15 on 0).
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
e2e_open_menu

name_prompt="Customer's  Name:"
no_prompt() {
    ! e2e_screen_has "$1"
}
cursor_shown() {
    [ "$(e2e_format '#{cursor_flag}')" = 1 ]
}
# back_at_menu PROMPT CUSTOMER: the menu stands again, without the prompt, naming CUSTOMER.
back_at_menu() {
    e2e_wait_settled "Customer  :"
    e2e_poll "the prompt \"$1\" gone" no_prompt "$1"
    e2e_poll "the highlight on New Statement" e2e_highlight_on 3 4
    e2e_expect_eq "customer row" "$(e2e_row_with 1 ║ 4 "Customer  :  $2" 80 ║)" "$(e2e_row 9)"
    e2e_expect_eq "cursor shown at the menu" 0 "$(e2e_format '#{cursor_flag}')"
}
banner_shown() {
    local row
    for row in 16 17 18 19 20; do
        [[ "$(e2e_row "$row")" == *█* ]] || return 1
    done
}

# After a highlight move the rows below the menu are cleared in the select pair.
e2e_keys Down
e2e_poll "the highlight on Print Statement" e2e_highlight_on 4 4
e2e_type N
e2e_wait_settled "$name_prompt"
e2e_expect_eq "row 17" "$name_prompt" "$(e2e_row 17)"
e2e_expect_colors 17 1 79 14 1
e2e_expect_colors 17 80 80 15 0
e2e_expect_colors 25 1 79 14 1
e2e_poll "the cursor shown in the field" cursor_shown
e2e_type "JO"
e2e_wait_for "$name_prompt JO"
e2e_keys Escape
back_at_menu "$name_prompt" ""
e2e_poll "the banner" banner_shown

# Without a move the prompts are in the normal pair; the name entered stays after an Escape
# at the address.
e2e_type n
e2e_wait_settled "$name_prompt"
e2e_expect_colors 17 1 79 15 0
e2e_answer "Customer's  Name: " "JOHN Q. PUBLIC"
e2e_wait_for "Customer Address:"
e2e_type "44 EL"
e2e_wait_for "Customer Address: 44 EL"
e2e_keys Escape
back_at_menu "Customer Address:" "JOHN Q. PUBLIC"
e2e_expect_eq "address row" "$(e2e_row_with 1 ║ 80 ║)" "$(e2e_row 10)"
for row in 16 17 18 19 20; do
    e2e_expect_eq "row $row without the banner" "" "$(e2e_row "$row")"
done

# The file-name prompt of "L" is a line-editor field as well.
e2e_type L
e2e_wait_settled "Enter Filename (8 Char. Max + 3 Char. Ext.):"
e2e_type "AB"
e2e_wait_for "Enter Filename (8 Char. Max + 3 Char. Ext.): AB"
e2e_keys Escape
back_at_menu "Enter Filename" "JOHN Q. PUBLIC"

# Escape and a cursor key at once (within the escape delay, as a fast typist or a key repeat
# sends them): the Escape leaves the field, and the cursor key then moves the menu's highlight.
e2e_type L
e2e_wait_settled "Enter Filename (8 Char. Max + 3 Char. Ext.):"
e2e_type "AB"
e2e_wait_for "Enter Filename (8 Char. Max + 3 Char. Ext.): AB"
e2e_keys Escape Down
e2e_wait_settled "Customer  :"
e2e_poll "the prompt \"Enter Filename\" gone" no_prompt "Enter Filename"
e2e_poll "the highlight on Print Statement after Escape Down" e2e_highlight_on 4 4

# At the quit question Escape erases the answer and asks on: "S" typed afterwards ends the
# program, which "SYSS" or the menu's "S" would not.
e2e_keys F2
e2e_wait_for "Enter [S] SYSTEM or [M] MENU: ?"
e2e_type "SYS"
e2e_wait_for "Enter [S] SYSTEM or [M] MENU: ? SYS"
e2e_keys Escape
answer_erased() {
    [ "$(e2e_row 2)" = "Enter [S] SYSTEM or [M] MENU: ?" ]
}
e2e_poll "the answer erased" answer_erased
e2e_type S
e2e_keys Enter
e2e_expect_eq "exit status after S at the quit question" 0 "$(e2e_wait_exit)"
E2E_PASSED=4 e2e_pass
