#!/usr/bin/env bash
# Two programs on one folder both load A.STA. The first changes the customer's name and saves;
# the second's save then asks before it throws that change away: N leaves the first program's
# file, Y saves over it, and then the first program's next save asks in its turn.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
e2e_write_statement "$E2E_WORK/A.STA" "ANN ARBOR SUPPLY" 100
question="File changed since it was loaded. Save over it? (Y/N)"


file_names() {
    grep -c "$1" "$E2E_WORK/A.STA" || true
}

e2e_open_menu
first="$E2E_SESSION"
e2e_load a.sta

e2e_open_menu
second="$E2E_SESSION"
e2e_load A.STA
e2e_type M
e2e_wait_settled "Customer  :  ANN ARBOR SUPPLY"

# The first program: "O", field 1, a new name, back to the menu, and save.
E2E_SESSION="$first"
e2e_rename_customer "FIRST CHANGE"
e2e_save A.STA
e2e_wait_settled "Customer  :  FIRST CHANGE"
e2e_expect_eq "A.STA names the first program's customer" 1 "$(file_names "FIRST CHANGE")"

# The second program's save asks on row 25; N writes nothing.
E2E_SESSION="$second"
e2e_save a.sta
e2e_wait_for "$question"
e2e_expect_eq "row 25 at the second save" "$question" "$(e2e_row 25)"
e2e_expect_eq "A.STA while the question stands" 1 "$(file_names "FIRST CHANGE")"
e2e_type n
e2e_wait_settled "Customer  :  ANN ARBOR SUPPLY"
e2e_expect_eq "A.STA after N" 1 "$(file_names "FIRST CHANGE")"

# Asked again, Y saves over it.
e2e_save a.sta
e2e_wait_for "$question"
e2e_type y
e2e_wait_settled "Customer  :  ANN ARBOR SUPPLY"
e2e_expect_eq "A.STA after Y" 1 "$(file_names "ANN ARBOR SUPPLY")"
e2e_expect_eq "the first program's name after Y" 0 "$(file_names "FIRST CHANGE")"

# Now the first program's save is the one that would lose a change: it asks; Escape leaves.
E2E_SESSION="$first"
e2e_save A.STA
e2e_wait_for "$question"
e2e_keys Escape
e2e_wait_settled "Customer  :  FIRST CHANGE"
e2e_expect_eq "A.STA after Escape" 1 "$(file_names "ANN ARBOR SUPPLY")"
e2e_quit 1

E2E_SESSION="$second"
e2e_quit
# No temporary file and no lock file is left in the folder.
e2e_expect_eq "the folder" "A.STA STATESET" "$(cd "$E2E_WORK" && ls -A | tr '\n' ' ' | sed 's/ $//')"
e2e_pass
