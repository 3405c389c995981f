#!/usr/bin/env bash
# The letterhead with its print styles and printer codes set through F5 on the real binary,
# a statement typed and printed with "P" (one copy, no labels) to the default PRINTER.PRN:
# the header carries the company lines between the escape and code bytes of the setup, and
# STATESET holds the flags and the codes afterwards.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup

e2e_open_menu

e2e_type_letterhead
e2e_type y
# ESC before all but the condensed start; the flags are stored in upper case.
for answer in "starting expanded:y:start expanded:14" "ending expanded:Y:stop expanded:20" \
    "starting condensed:n:start condensed:15" "ending condensed:y:stop condensed:18"; do
    IFS=: read -r question flag prompt code <<<"$answer"
    e2e_wait_for "Does your printer use ESC (27) before $question print (Y/N):"
    e2e_type "$flag"
    e2e_answer "Enter the decimal code to $prompt print: " "$code"
done
e2e_wait_settled "[Press 1-4]"
e2e_type 2
e2e_wait_settled "Customer  :"

e2e_enter_statement
e2e_type M
e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
day_before="$(date +%m-%d-%Y)"
e2e_type P
e2e_answer "Enter Number of Copies to Print: " 1
e2e_wait_for "Print cut-and-paste labels and envelope insert? (Y/N)"
e2e_type N
e2e_wait_settled "Customer  :  JOHN Q. PUBLIC"
day_after="$(date +%m-%d-%Y)"
e2e_quit

printed="$E2E_WORK/PRINTER.PRN"
[ -f "$printed" ] || e2e_fail "nothing was printed to PRINTER.PRN"
e2e_expect_eq "line advances of one copy" 61 "$(tr -cd '\n' <"$printed" | wc -c)"

# header DATE: the four header lines of the coded letterhead.
header() {
    printf 'S T A T E M E N T%22s\033\016ACME SUPPLY CO.\033\024\r\n' ''
    printf 'COPY 1 of 1 %27s\01712 MAIN STREET\033\022\r\n' ''
    printf 'STATEMENT DATE %s%14s\017SPRINGFIELD, IL 62701\033\022\r\n' "$1" ''
    printf '%39s\017(217) 555-0100\033\022\r\n' ''
    printf ' \r\n\r\nTO:    JOHN Q. PUBLIC\r\n'
}
matched=0
for day in "$day_before" "$day_after"; do
    header "$day" >"$E2E_DIR/header"
    if cmp -s -n "$(wc -c <"$E2E_DIR/header")" "$E2E_DIR/header" "$printed"; then
        matched=1
    fi
done
if [ "$matched" = 0 ]; then
    echo "--- expected:" >&2
    od -c "$E2E_DIR/header" | head -20 >&2
    echo "--- printed:" >&2
    od -c "$printed" | head -20 >&2
    e2e_fail "the header in PRINTER.PRN is not the coded letterhead"
fi
E2E_PASSED=1

# The setup file: the company lines and the letterhead flag in line 1, the escape flags in
# line 2, the codes in line 3.
setup="$E2E_WORK/STATESET"
e2e_expect_eq "STATESET lines" 8 "$(wc -l <"$setup")"
line1="$(sed -n 1p "$setup" | tr -d '\r')"
case "$line1" in
    '"3","ACME SUPPLY CO.","12 MAIN STREET","SPRINGFIELD, IL 62701","(217) 555-0100",'*',"","Y",""') ;;
    *) e2e_fail "STATESET line 1 is [$line1]" ;;
esac
e2e_expect_eq "STATESET line 2" '"","Y","Y","N","Y"' "$(sed -n 2p "$setup" | tr -d '\r')"
e2e_expect_eq "STATESET line 3" '0,0,0,0,0,14,20,15,18' "$(sed -n 3p "$setup" | tr -d '\r')"
E2E_PASSED=2 e2e_pass
