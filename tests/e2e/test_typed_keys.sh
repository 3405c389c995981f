#!/usr/bin/env bash
# Keys as the terminal types them, under TERM=tmux-256color (whose terminfo knows no keypad
# Enter): the keypad's Enter and digits work as Enter and digits; a pasted character whose PC
# code is a control code ("←" is 27) is refused alone and the rest of the paste stays in the
# field; Ctrl+L typed into a field is refused. TERM=dumb is refused at start-up.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup

e2e_open_menu
e2e_type N
e2e_wait_for "Customer's  Name:"
e2e_type "Main ← St"
e2e_keys C-l
e2e_type "reet"
e2e_wait_for "Customer's  Name: Main  Street"
e2e_keys KPEnter
e2e_answer "Customer Address: " "44 ELM ROAD"
e2e_answer "City, State, Zip: " "DECATUR, IL 62521"
e2e_wait_for "Enter Balance Forward \$"
e2e_keys KP1 KP2 KP. KP5
e2e_wait_for "Enter Balance Forward \$12.5"
e2e_keys KPEnter
e2e_wait_for "Line No. 1"
e2e_keys Escape
e2e_wait_settled "Customer  :  Main  Street"
e2e_quit

E2E_TERM=dumb e2e_start
e2e_expect_eq "exit status with TERM=dumb" 1 "$(e2e_wait_exit)"
e2e_expect_eq "message with TERM=dumb" "quentaro: the terminal type 'dumb' cannot place the cursor" \
    "$(cat "$E2E_DIR/stderr")"
E2E_PASSED=2 e2e_pass
