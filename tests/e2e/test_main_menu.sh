#!/usr/bin/env bash
# The real binary draws the main menu with the CP437 double box and the colours of scheme 3
# (normal 15 on 0, key 14 on 0, select 14 on 1, frame 9 on 0), with 16 colours
# (TERM=tmux-256color) and with 8 colours and bold for bright (TERM=screen); the cursor keys
# move the highlight, and F2 with "S" ends the program and gives the terminal back.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup

# wait_colors ROW COLUMN "FG BG": whether that cell has the pair.
wait_colors() {
    local cells
    cells="$(e2e_cells "$1" | awk -v c="$2" '$1 == c { print $2 " " $3 }')"
    [ "$cells" = "$3" ]
}

line="$(e2e_repeat ═ 78)"
legend="    Dir.      Quit      Clear Data      Color/Mono      Setup       Help   "
declare -A expected=(
    [2]="╔${line}╗"
    [3]="$(e2e_row_with 1 ║ 4 " New Statement   " 40 " Edit Statement  " 80 ║)"
    [4]="$(e2e_row_with 1 ║ 4 " Print Statement " 40 " Form Feed Paper " 80 ║)"
    [5]="$(e2e_row_with 1 ║ 4 " Load Statement  " 40 " Save Statement  " 80 ║)"
    [6]="╠${line}╣"
    [7]="$(e2e_row_with 1 ║ 4 "$legend" 5 F1 15 F2 25 F3 41 F4 57 F5 69 F6 80 ║)"
    [8]="╠${line}╣"
    [9]="$(e2e_row_with 1 ║ 4 "Customer  :  " 80 ║)"
    [10]="$(e2e_row_with 1 ║ 80 ║)"
    [11]="$(e2e_row_with 1 ║ 80 ║)"
    [12]="╚${line}╝"
)

count=0
for E2E_TERM in tmux-256color screen; do
    e2e_start
    e2e_wait_for "Press any key"
    e2e_keys Space
    e2e_wait_settled "Customer  :"

    e2e_expect_eq "row 1 ($E2E_TERM)" "$(e2e_row_with 38 MENU 69 "$(date +%m-%d-%Y)")" "$(e2e_row 1)"
    for row in 2 3 4 5 6 7 8 9 10 11 12; do
        e2e_expect_eq "row $row ($E2E_TERM)" "${expected[$row]}" "$(e2e_row "$row")"
    done
    for row in 13 14 15 21 22 23 24 25; do
        e2e_expect_eq "row $row ($E2E_TERM)" "" "$(e2e_row "$row")"
    done
    # The banner: full blocks in rows 16 to 20, between columns 8 and 73.
    for row in 16 17 18 19 20; do
        text="$(e2e_row "$row")"
        [[ "$text" == *█* ]] || e2e_fail "row $row has no banner"
        [[ "${text//[█ ]/}" == "" ]] || e2e_fail "row $row holds more than blocks: $text"
        blanks="${text%%█*}"
        [ "${#blanks}" -ge 7 ] && [ "${#text}" -le 73 ] ||
            e2e_fail "the banner in row $row leaves columns 8 to 73"
        e2e_expect_colors "$row" $((${#blanks} + 1)) "${#text}" 15 0
    done

    e2e_expect_colors 1 38 41 15 0
    e2e_expect_colors 1 69 78 15 0
    for row in 2 6 8 12; do
        e2e_expect_colors "$row" 1 80 9 0
    done
    for row in 3 4 5 7 9 10 11; do
        e2e_expect_colors "$row" 1 1 9 0
        e2e_expect_colors "$row" 80 80 9 0
    done
    e2e_expect_colors 3 4 20 14 1
    e2e_expect_colors 3 40 56 14 0
    e2e_expect_colors 4 4 20 14 0
    e2e_expect_colors 4 40 56 14 0
    e2e_expect_colors 5 4 20 14 0
    e2e_expect_colors 5 40 56 14 0
    e2e_expect_colors 7 4 4 15 0
    previous=4
    for key in 5 15 25 41 57 69; do
        if [ $((previous + 1)) -lt "$key" ]; then
            e2e_expect_colors 7 $((previous + 1)) $((key - 1)) 15 0
        fi
        e2e_expect_colors 7 "$key" $((key + 1)) 14 0
        previous=$((key + 1))
    done
    e2e_expect_colors 7 71 78 15 0
    e2e_expect_colors 9 4 16 15 0

    # Down moves the highlight to Print Statement, Right over to Form Feed Paper.
    e2e_keys Down
    e2e_poll "the highlight on Print Statement" wait_colors 4 5 "14 1"
    e2e_expect_colors 3 4 20 14 0
    e2e_expect_colors 4 4 20 14 1
    e2e_keys Right
    e2e_poll "the highlight on Form Feed Paper" wait_colors 4 41 "14 1"
    e2e_expect_colors 4 4 20 14 0
    e2e_expect_colors 4 40 56 14 1

    # F2 and "S": the program ends with status 0 and the terminal is given back.
    e2e_keys F2
    e2e_wait_for "Enter [S] SYSTEM or [M] MENU: "
    e2e_type S
    e2e_keys Enter
    e2e_expect_eq "exit status after S at the quit question" 0 "$(e2e_wait_exit)"
    e2e_expect_eq "alternate screen after the end" 0 "$(e2e_format '#{alternate_on}')"
    count=$((count + 1))
done
E2E_PASSED=$count e2e_pass
