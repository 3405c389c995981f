#!/usr/bin/env bash
# The start-up notice on the real binary: the first line with the version and the date, the
# three headings and "Press any key" in yellow (14 on 0), the body text in white (15 on 0),
# the blank rows between; then any key, Escape and a function key included, opens the main
# menu, and a function key counts as one key only.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup

date_before="$(date +%m-%d-%Y)"
e2e_start
e2e_wait_settled "Press any key"
date_after="$(date +%m-%d-%Y)"

version="$(e2e_version)"
title="QUENTARO  Version $version  Customer Statement Writer"
e2e_expect_dated_row "notice row 1" 1 "$title" 69 "$date_before" "$date_after"
e2e_expect_colors 1 1 ${#title} 14 0
e2e_expect_colors 1 69 78 14 0

declare -A headings=([4]="LICENSE:" [10]="DISCLAIMER:" [16]="DONATION:" [25]="Press any key")
for row in "${!headings[@]}"; do
    e2e_expect_eq "notice row $row" "${headings[$row]}" "$(e2e_row "$row")"
    e2e_expect_colors "$row" 1 ${#headings[$row]} 14 0
done
for row in 2 3 8 9 14 15 20 21 22 23 24; do
    e2e_expect_eq "notice row $row" "" "$(e2e_row "$row")"
done
# The body: three rows under each heading, written from column 1, all in white.
for row in 5 6 7 11 12 13 17 18 19; do
    text="$(e2e_row "$row")"
    if [ -z "$text" ] || [ "${text:0:1}" = " " ]; then
        e2e_fail "notice row $row is not a text row: [$text]"
    fi
    [ "${#text}" -le 80 ] || e2e_fail "notice row $row is longer than 80 characters"
    e2e_expect_colors "$row" 1 ${#text} 15 0
done
grep -qF "QUENTARO" <<<"$(e2e_row 5)" || e2e_fail "the licence note does not name the program"

# Escape starts the program like any other key.
e2e_keys Escape
e2e_wait_settled "Customer  :"
e2e_poll "the highlight on New Statement" e2e_highlight_on 3 4
e2e_quit

# A function key on the notice is one key: the menu that follows has nothing left to read,
# so the next key (Down) is the first the menu sees.
e2e_start
e2e_wait_settled "Press any key"
e2e_keys F6
e2e_wait_settled "Customer  :"
e2e_keys Down
e2e_poll "the highlight on Print Statement" e2e_highlight_on 4 4
e2e_screen_has "Customer  :" || e2e_fail "the main menu is gone"
e2e_quit
E2E_PASSED=2 e2e_pass
