#!/usr/bin/env bash
# A terminal made smaller than 80x25 shows the request to enlarge it and nothing else; keys typed
# meanwhile wait. Made large enough again, it shows the screen exactly as it was, colours
# included, and the statement is untouched: saved afterwards, it is the file it was loaded from.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
cp "$E2E_ROOT/tests/data/bad/stmt_good.sta" "$E2E_WORK/GOOD.STA"
request="Please enlarge the terminal to 80x25 for QUENTARO."

resize() {
    e2e_tmux resize-window -t "$E2E_SESSION" -x "$1" -y "$2"
}

screen_is() {
    [ "$(e2e_screen -e)" = "$1" ]
}

# A larger terminal shows the 80x25 screen in its top-left corner and nothing beside or below.
top_left_is() {
    [ "$(e2e_screen | head -25 | sed 's/ *$//')" = "$1" ] &&
        [ -z "$(e2e_screen | tail -n +26 | tr -d ' \n')" ]
}

# The request (as much of it as the width shows) in the first row, and nothing else.
request_alone() {
    local first
    first="$(e2e_screen | head -1 | sed 's/ *$//')"
    [ -n "$first" ] && [[ "$request" == "$first"* ]] && [ "$(e2e_screen | grep -c .)" = 1 ]
}

e2e_open_menu
e2e_type $'Lgood.sta\r'
e2e_wait_settled "WIDGETS"
review="$(e2e_screen -e)"
review_text="$(e2e_screen | sed 's/ *$//')"

count=0
for size in 79x25 80x24 40x10 1x1; do
    resize "${size%x*}" "${size#*x}"
    if [ "$size" = 1x1 ]; then
        e2e_poll "the screen to give way at $size" e2e_screen_unchanged
    else
        e2e_poll "the request alone at $size" request_alone
    fi
    resize 80 25
    e2e_poll "the review screen back after $size" screen_is "$review"
    count=$((count + 1))
done

# Larger than needed: the screen stands in the top-left corner, unchanged.
resize 100 40
e2e_poll "the review screen in the top-left of 100x40" top_left_is "$review_text"
resize 80 25
e2e_poll "the review screen back after 100x40" screen_is "$review"
count=$((count + 1))

# Keys typed while the terminal is too small wait for it: M leads to the menu only afterwards.
resize 60 20
e2e_poll "the request alone at 60x20" request_alone
e2e_type M
e2e_poll "the request still alone after a key" request_alone
resize 80 25
e2e_wait_settled "Customer  :"

# A resize in the middle of a typed name changes nothing of what is typed.
e2e_type $'Scop'
e2e_wait_for "Enter Filename (8 Char. Max + 3 Char. Ext.): cop"
resize 70 25
e2e_poll "the request alone at 70x25" request_alone
resize 80 25
e2e_wait_for "Enter Filename (8 Char. Max + 3 Char. Ext.): cop"
e2e_type $'y.sta\r'
e2e_wait_file "$E2E_WORK/COPY.STA"
e2e_wait_settled "Customer  :"
cmp "$E2E_WORK/GOOD.STA" "$E2E_WORK/COPY.STA" || e2e_fail "the statement saved after the resizes differs"
count=$((count + 2))
E2E_PASSED=$count e2e_pass
