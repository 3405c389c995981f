#!/usr/bin/env bash
# F4 on the real binary, with 16 colours (TERM=tmux-256color) and with 8 colours and bold for
# bright (TERM=screen): the colour dialog's three lines, then "1", "2" and "3". Each choice
# redraws the main menu in that scheme's pairs (normal, key, select, frame: scheme 1 shows the
# highlight black on light grey, scheme 2 bright white on red) and writes STATESET with the key
# as its first field, the rest unchanged; the next start uses the saved scheme. Another key (a
# letter, a function key) beeps and the dialog stands; Escape leaves it and writes nothing.
# With NO_COLOR set, every scheme shows as the monochrome one and the choice is saved all the same.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

# expect_setup CODE: STATESET is the default one with CODE as the colour scheme, and no
# temporary file of the save is left beside it.
expect_setup() {
    local expected="$E2E_DIR/STATESET.expected"
    sed '1s/^"3"/"'"$1"'"/' "$E2E_ROOT/data/STATESET" >"$expected"
    cmp -s "$expected" "$E2E_WORK/STATESET" ||
        e2e_fail "STATESET after \"$1\": $(head -c 60 "$E2E_WORK/STATESET" | od -c | head -2)"
    e2e_expect_eq "files in the working folder" STATESET "$(ls -A "$E2E_WORK")"
}

# expect_menu NORMAL KEY SELECT FRAME: the main menu's cells in these pairs ("FG BG").
expect_menu() {
    local -a normal key select frame
    read -r -a normal <<<"$1"
    read -r -a key <<<"$2"
    read -r -a select <<<"$3"
    read -r -a frame <<<"$4"
    e2e_expect_colors 1 38 41 "${normal[@]}"
    e2e_expect_colors 1 69 78 "${normal[@]}"
    e2e_expect_colors 2 1 80 "${frame[@]}"
    e2e_expect_colors 6 1 80 "${frame[@]}"
    e2e_expect_colors 9 1 1 "${frame[@]}"
    e2e_expect_colors 12 1 80 "${frame[@]}"
    e2e_expect_colors 3 4 20 "${select[@]}"
    e2e_expect_colors 3 40 56 "${key[@]}"
    e2e_expect_colors 5 4 20 "${key[@]}"
    e2e_expect_colors 7 5 6 "${key[@]}"
    e2e_expect_colors 7 69 70 "${key[@]}"
    e2e_expect_colors 7 8 11 "${normal[@]}"
    e2e_expect_colors 9 4 14 "${normal[@]}"
    e2e_expect_colors 17 20 23 "${normal[@]}"
}

# expect_dialog PAIR: the dialog's rows on an otherwise blank screen, the lines in PAIR.
expect_dialog() {
    local -a pair
    read -r -a pair <<<"$1"
    declare -A lines=(
        [12]="[1] Monochrome monitor"
        [13]="[2] Red/White/Blue"
        [14]="[3] Blue/Yellow/White/Black"
    )
    for row in $(seq 1 25); do
        e2e_expect_eq "dialog row $row" "$(e2e_row_with 30 "${lines[$row]:-}")" "$(e2e_row "$row")"
    done
    for row in 12 13 14; do
        e2e_expect_colors "$row" 30 $((29 + ${#lines[$row]})) "${pair[@]}"
    done
}

# choose KEY SELECT: F4, then KEY; waits until the menu's highlight shows SELECT ("FG BG").
choose() {
    e2e_keys F4
    e2e_wait_settled "[3] Blue/Yellow/White/Black"
    expect_dialog "$dialog_pair"
    e2e_type "$1"
    e2e_wait_settled "Customer  :"
    e2e_poll "the highlight in $2 after \"$1\"" e2e_highlight_on 3 4 "$2" "$3"
}

scheme1=("15 0" "15 0" "0 7" "15 0")
scheme2=("15 1" "15 1" "15 4" "15 1")
scheme3=("15 0" "14 0" "14 1" "9 0")
count=0
for E2E_TERM in tmux-256color screen; do
    e2e_default_setup
    e2e_open_menu
    expect_menu "${scheme3[@]}"

    dialog_pair="15 0"
    choose 1 "${scheme1[2]}" "${scheme1[1]}"
    expect_menu "${scheme1[@]}"
    expect_setup 1

    # Another key, a function key among them, beeps and the dialog stands; Escape leaves it
    # with the scheme as it was and STATESET not written.
    saved="$(stat -c '%i %s %Y' "$E2E_WORK/STATESET")"
    e2e_keys F4
    e2e_wait_settled "[3] Blue/Yellow/White/Black"
    e2e_type x
    e2e_wait_bell "x at the colour dialog"
    e2e_keys F1
    e2e_wait_bell "F1 at the colour dialog"
    e2e_wait_settled "[3] Blue/Yellow/White/Black"
    expect_dialog "$dialog_pair"
    e2e_keys Escape
    e2e_wait_settled "Customer  :"
    e2e_poll "the highlight in scheme 1 after Escape" e2e_highlight_on 3 4 "${scheme1[2]}" "${scheme1[1]}"
    expect_menu "${scheme1[@]}"
    expect_setup 1
    e2e_expect_eq "STATESET after Escape" "$saved" "$(stat -c '%i %s %Y' "$E2E_WORK/STATESET")"

    dialog_pair="15 0"
    choose 2 "${scheme2[2]}" "${scheme2[1]}"
    expect_menu "${scheme2[@]}"
    expect_setup 2
    # The whole screen is cleared in the normal pair: blue to the last cell.
    e2e_expect_colors 14 1 80 15 1
    e2e_expect_colors 25 1 80 15 1

    # After a highlight move F4 clears in the pair in force (the select pair, red) and writes
    # the dialog in the normal pair.
    e2e_keys Down
    e2e_poll "the highlight on Print Statement" e2e_highlight_on 4 4 "${scheme2[2]}" "${scheme2[1]}"
    e2e_keys F4
    e2e_wait_settled "[3] Blue/Yellow/White/Black"
    expect_dialog "15 1"
    e2e_expect_colors 1 1 80 15 4
    e2e_type 3
    e2e_wait_settled "Customer  :"
    e2e_poll "the highlight in scheme 3" e2e_highlight_on 3 4
    expect_menu "${scheme3[@]}"
    expect_setup 3

    dialog_pair="15 0"
    choose 2 "${scheme2[2]}" "${scheme2[1]}"
    expect_setup 2
    e2e_quit

    # The next start reads the saved scheme.
    e2e_open_menu
    e2e_poll "the highlight in scheme 2" e2e_highlight_on 3 4 "${scheme2[2]}" "${scheme2[1]}"
    expect_menu "${scheme2[@]}"
    e2e_quit
    count=$((count + 1))
done

# NO_COLOR: the monochrome scheme for the run, whatever STATESET holds; the colour dialog still
# saves its choice, which shows at the next start without NO_COLOR.
E2E_TERM=tmux-256color
E2E_ENV="NO_COLOR=1"
e2e_open_menu
e2e_poll "the highlight in scheme 1 under NO_COLOR" e2e_highlight_on 3 4 "${scheme1[2]}" "${scheme1[1]}"
expect_menu "${scheme1[@]}"
dialog_pair="15 0"
choose 3 "${scheme1[2]}" "${scheme1[1]}"
expect_menu "${scheme1[@]}"
expect_setup 3
e2e_quit
E2E_ENV=""
e2e_open_menu
e2e_poll "the highlight in scheme 3 without NO_COLOR" e2e_highlight_on 3 4
expect_menu "${scheme3[@]}"
e2e_quit
count=$((count + 1))
E2E_PASSED=$count e2e_pass
