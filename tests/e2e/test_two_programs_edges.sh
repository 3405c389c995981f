#!/usr/bin/env bash
# Two programs on one folder at the edges. The setup: one changes the colours (F4), the other
# then the top inch (F5, 4): STATESET keeps both, and the second shows the first one's colours
# from then on; of one field changed by both, the later save wins; a STATESET deleted meanwhile
# is asked about before the whole setup is written. The statements: a copy saved under another
# name does not make a program forget the file it loaded, and a link to the setup file is
# refused with the beep.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
e2e_write_statement "$E2E_WORK/A.STA" "ANN ARBOR SUPPLY" 100
changed="File changed since it was loaded. Save over it? (Y/N)"
unreadable="Setup file cannot be read. Save over it? (Y/N)"

# setup_field LINE FIELD: one field of STATESET (lines and fields counted from 1).
setup_field() {
    sed -n "${1}p" "$E2E_WORK/STATESET" | tr -d '\r' | cut -d, -f"$2"
}

e2e_open_menu
first="$E2E_SESSION"
e2e_open_menu
second="$E2E_SESSION"

# The first program: F4 and scheme 1.
E2E_SESSION="$first"
e2e_keys F4
e2e_wait_settled "[3] Blue/Yellow/White/Black"
e2e_type 1
e2e_wait_settled "Customer  :"
e2e_expect_eq "the scheme after F4 1" '"1"' "$(setup_field 1 1)"

# The second, which read STATESET before that: F5, 4, Y. Both changes stay.
E2E_SESSION="$second"
e2e_keys F5
e2e_wait_settled "[Press 1-4]"
e2e_type 4
e2e_wait_settled "Do you want an inch (6 lines) printed at the top of statement ? (Y/N)"
e2e_type Y
e2e_wait_settled "[Press 1-4]"
e2e_expect_eq "the scheme after the second program's save" '"1"' "$(setup_field 1 1)"
e2e_expect_eq "the top inch after the second program's save" 1 "$(setup_field 4 1)"
# The second program shows scheme 1 now: the setup menu in light on black, the main menu's
# highlight black on light grey.
e2e_type 2
e2e_wait_settled "Customer  :"
e2e_poll "the second program's highlight in scheme 1" e2e_highlight_on 3 4 "0 7" "15 0"

# The same field, the top inch, changed by the first program later: its answer wins.
E2E_SESSION="$first"
e2e_keys F5
e2e_wait_settled "[Press 1-4]"
e2e_type 4
e2e_wait_settled "Do you want an inch (6 lines) printed at the top of statement ? (Y/N)"
e2e_type n
e2e_wait_settled "[Press 1-4]"
e2e_expect_eq "the top inch after the later save" 0 "$(setup_field 4 1)"
e2e_expect_eq "the scheme after the later save" '"1"' "$(setup_field 1 1)"
e2e_type 2
e2e_wait_settled "Customer  :"

# STATESET deleted behind both programs' backs: the save asks first; N writes nothing, Y the
# whole setup from memory.
rm "$E2E_WORK/STATESET"
E2E_SESSION="$second"
e2e_keys F4
e2e_wait_settled "[3] Blue/Yellow/White/Black"
e2e_type 2
e2e_wait_for "$unreadable"
e2e_expect_eq "row 25 at a save over a missing STATESET" "$unreadable" "$(e2e_row 25)"
e2e_type n
e2e_wait_settled "Customer  :"
[ ! -e "$E2E_WORK/STATESET" ] || e2e_fail "N wrote STATESET"
e2e_keys F4
e2e_wait_settled "[3] Blue/Yellow/White/Black"
e2e_type 3
e2e_wait_for "$unreadable"
e2e_type y
e2e_wait_settled "Customer  :"
e2e_expect_eq "the scheme of the whole setup written" '"3"' "$(setup_field 1 1)"
e2e_expect_eq "the top inch of the whole setup written" 1 "$(setup_field 4 1)"

# Both load A.STA; the second saves a copy as BACKUP.STA; the first saves A.STA; the second's
# save of A.STA then asks.
E2E_SESSION="$first"
e2e_load a.sta
E2E_SESSION="$second"
e2e_load a.sta
e2e_type M
e2e_wait_settled "Customer  :  ANN ARBOR SUPPLY"
e2e_save BACKUP.STA
e2e_wait_settled "Customer  :  ANN ARBOR SUPPLY"
E2E_SESSION="$first"
e2e_rename_customer "FIRST CHANGE"
e2e_save A.STA
e2e_wait_settled "Customer  :  FIRST CHANGE"
E2E_SESSION="$second"
e2e_save A.STA
e2e_wait_for "$changed"
e2e_type n
e2e_wait_settled "Customer  :  ANN ARBOR SUPPLY"
grep -q "FIRST CHANGE" "$E2E_WORK/A.STA" || e2e_fail "the first program's change was lost"

# A link to STATESET is refused as its name is: the beep, and the name is asked again.
ln -s STATESET "$E2E_WORK/SYM.STA"
before="$(cat "$E2E_WORK/STATESET")"
prompt_empty() {
    e2e_screen | grep -qx "Enter Filename (8 Char. Max + 3 Char. Ext.):"
}
e2e_save SYM.STA
e2e_poll "the name prompt asked again" prompt_empty
e2e_keys Escape
e2e_wait_settled "Customer  :"
e2e_expect_eq "STATESET after a save through a link" "$before" "$(cat "$E2E_WORK/STATESET")"
E2E_SESSION="$first"
e2e_quit 1
E2E_SESSION="$second"
e2e_quit
e2e_expect_eq "the folder" "A.STA BACKUP.STA STATESET SYM.STA" \
    "$(cd "$E2E_WORK" && ls -A | tr '\n' ' ' | sed 's/ $//')"
e2e_pass
