#!/usr/bin/env bash
# F6 on the real binary: the four help pages row by row in white on black (15 on 0), a key
# pages on (a function key counts as one key), any key on the last page and Escape on the
# first three lead back to the main menu, which starts again on New Statement.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
e2e_open_menu

# shellcheck disable=SC2034 # the pages are read through a name reference
declare -A page1=(
    [1]="DESCRIPTION:"
    [3]="QUENTARO is a stand-alone statement writer which is designed to"
    [4]="simply take the place of buying pre-printed monthly statements and filling"
    [5]="them out by hand or on the typewriter. It does all the calculations then"
    [6]="prints any number of statements on blank 11 inch paper. 36 lines may be"
    [7]="printed. A copy number of the statement is printed as 'Copy 1 of 2' or 'Copy"
    [8]="2 of 2', etc. The numbering is much the same as using different colored copies."
    [10]="Your company letterhead may be printed at the top of the statement and the"
    [11]="built-in SETUP routine lets you enter your own printer's codes for printing"
    [12]="the letterhead in expanded and condensed characters, if desired, or you may"
    [13]="omit a letterhead entirely in case you want to use a rubber stamp. If you use"
    [14]="the special character letterhead feature, your company name is printed in"
    [15]="expanded characters and the company address, city state zip, and phone number"
    [16]="are in condensed characters. Standard characters may be selected also."
    [17]="All statements may be saved to disk for future editing or printing."
    [19]="As part of the setup file you may type a disclaimer or disclosure statement"
    [20]="which consists of 4 lines that are printed at the bottom of the statement."
    [21]="You may also tell the program whether or not to print 6 blank lines at the top"
    [22]="of statement. Usually with single sheet printers you would omit these lines."
    [23]="Please note that the setup data file may be changed by pressing [F5] at menu."
    [25]="Press any key to continue"
)
# shellcheck disable=SC2034
declare -A page2=(
    [1]="PROGRAM FEATURES:"
    [3]="         * Custom letterhead"
    [4]="         * Copy numbers on printouts"
    [5]="         * 3 built in default comment lines or you may type your own."
    [6]="         * Default comment line may be changed for each statement"
    [7]="         * Completely editable"
    [8]="         * 2 Color palettes or Monochrome color is selectable from menu"
    [9]="         * Combination 'Point and Shoot' and 'Single Key' menu"
    [10]="         * Disk directory may be viewed from within program"
    [11]="         * Transaction Lines may be added or deleted at any time"
    [12]="         * Prompts take you all through program. You need no manuals"
    [13]="         * After the statements are printed, a #1O window envelope insert"
    [14]="           and cut-and-paste lables may be printed."
    [15]="         * Save each statement to allow a running statement"
    [16]="         * From 1 to 36 transaction lines may be entered on statement."
    [25]="Press any key to continue"
)
# shellcheck disable=SC2034
declare -A page3=(
    [1]="Note:"
    [3]="If you select expanded and condensed characters for your letterhead,"
    [4]="and your company name is too long, the name may 'wrap around' on the printout."
    [5]="To change only the company name to regular print and still have condensed"
    [6]="print on the address etc., do the following:"
    [8]="At the prompt that asks for the decimal code to START expanded print, enter"
    [9]="the code to STOP expanded print. And, of course, enter the same code at the"
    [10]="prompt that asks for the code to STOP expanded print."
    [12]="You company name will now be printed in regular print and the address, city,"
    [13]="state, zip and phone number will all be in condensed print."
    [25]="Press any key to continue"
)
equals="$(e2e_repeat '=' 79)"
dashes="$(e2e_repeat - 79)"
declare -A page4=(
    [2]="$equals"
    [3]="Name"
    [4]="$(e2e_row_with 5 "$(e2e_repeat - 74)")"
    [5]="Company"
    [6]="$(e2e_row_with 8 "$(e2e_repeat - 71)")"
    [7]="Address"
    [8]="$(e2e_row_with 8 "$(e2e_repeat - 71)")"
    [9]="City, State Zip"
    [10]="$(e2e_row_with 16 "$(e2e_repeat - 63)")"
    [11]="Suggestions for improvement"
    [13]="$dashes"
    [14]="What other User Supported Software would you like to see written?"
    [16]="$dashes"
    [22]="$equals"
    [25]="Press [SHIFT][PRINT] to print this screen or any other key for menu."
)

# expect_page NAME: every row of the page as the table has it (rows not listed are blank),
# and every text in 15 on 0.
expect_page() {
    local -n rows="$1"
    local row text
    for row in $(seq 1 25); do
        e2e_expect_eq "$1 row $row" "${rows[$row]:-}" "$(e2e_row "$row")"
        text="${rows[$row]:-}"
        if [ -n "$text" ]; then
            e2e_expect_colors "$row" 1 ${#text} 15 0
        fi
    done
}

# The highlight is moved first: the menu after the help pages starts on New Statement again.
e2e_keys Down
e2e_poll "the highlight on Print Statement" e2e_highlight_on 4 4

date_before="$(date +%m-%d-%Y)"
e2e_keys F6
e2e_wait_settled "DESCRIPTION:"
expect_page page1
e2e_keys Space
e2e_wait_settled "PROGRAM FEATURES:"
expect_page page2
# A function key turns one page, not two.
e2e_keys F1
e2e_wait_settled "Note:"
expect_page page3
e2e_keys x
e2e_wait_settled "Registration Form"
date_after="$(date +%m-%d-%Y)"
version="$(e2e_version)"
title="QUENTARO  Version $version Registration Form"
e2e_expect_dated_row "page 4 row 1" 1 "$title" 65 "$date_before" "$date_after"
e2e_expect_colors 1 1 ${#title} 15 0
e2e_expect_colors 1 65 74 15 0
for row in $(seq 2 25); do
    text="$(e2e_row "$row")"
    case "$row" in
        18 | 19 | 20)
            # The maker's address, from column 37.
            [[ "$text" =~ ^\ {36}[^\ ] ]] || e2e_fail "page 4 row $row: [$text]"
            ;;
        21)
            disk="Please circle disk size 3.5  5.25"
            # The disk sizes, then the address's last line from column 37.
            [[ "$text" =~ ^"$disk"\ {3}[^\ ] ]] || e2e_fail "page 4 row 21: [$text]"
            ;;
        *)
            e2e_expect_eq "page 4 row $row" "${page4[$row]:-}" "$text"
            ;;
    esac
    if [ -n "$text" ]; then
        blanks="${text%%[! ]*}"
        e2e_expect_colors "$row" $((${#blanks} + 1)) ${#text} 15 0
    fi
done

# Every key leaves the last page, Escape too.
e2e_keys Escape
e2e_wait_settled "Customer  :"
e2e_poll "the highlight on New Statement" e2e_highlight_on 3 4

# Escape on pages 1, 2 and 3 leads back to the menu at once.
for page in 1 2 3; do
    e2e_keys F6
    e2e_wait_for "DESCRIPTION:"
    if [ "$page" -ge 2 ]; then
        e2e_keys Space
        e2e_wait_for "PROGRAM FEATURES:"
    fi
    if [ "$page" -ge 3 ]; then
        e2e_keys Space
        e2e_wait_for "Note:"
    fi
    e2e_keys Escape
    e2e_wait_settled "Customer  :"
    e2e_poll "the highlight on New Statement" e2e_highlight_on 3 4
done

e2e_quit
E2E_PASSED=5 e2e_pass
