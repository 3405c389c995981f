#!/usr/bin/env bash
# --printer out.pdf on the real binary: each print command becomes the next numbered PDF
# beside the name, a Letter page for each copy and for the labels sheet; the form feed writes
# none.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
if ! command -v pdfinfo >/dev/null 2>&1 || ! command -v pdftotext >/dev/null 2>&1; then
    echo "skipped: poppler-utils (pdfinfo, pdftotext) is not installed"
    exit 0
fi
e2e_default_setup
e2e_write_statement "$E2E_WORK/A.STA" "JOHN Q. PUBLIC" 100

e2e_start --printer out.pdf
e2e_wait_for "Press any key"
e2e_keys Space
e2e_wait_settled "Customer  :"
e2e_print_loaded A.STA 1
first="$E2E_WORK/out-0001.pdf"
e2e_wait_file "$first"

e2e_expect_eq "pages of one copy" 1 "$(pdfinfo "$first" | awk '/^Pages:/ { print $2 }')"
e2e_expect_eq "page size" "612 x 792 pts (letter)" \
    "$(pdfinfo "$first" | sed -n 's/^Page size: *//p')"
text="$(pdftotext -layout "$first" -)"
for words in "S T A T E M E N T" "COPY 1 of 1" "TO:    JOHN Q. PUBLIC" "BALANCE FORWARD" \
    "Please pay last amount in 'Balance' column."; do
    grep -qF -- "$words" <<<"$text" || e2e_fail "the PDF does not show \"$words\""
done

# The form feed writes nothing to a PDF destination; the next print is number 2.
e2e_type F
e2e_type P
e2e_answer "Enter Number of Copies to Print: " 2
e2e_wait_for "Print cut-and-paste labels and envelope insert? (Y/N)"
e2e_type N
e2e_wait_file "$E2E_WORK/out-0002.pdf"

# Three copies and the labels sheet: a page each, the sheet whole on the last.
e2e_wait_settled "Customer  :"
e2e_type P
e2e_answer "Enter Number of Copies to Print: " 3
e2e_wait_for "Print cut-and-paste labels and envelope insert? (Y/N)"
e2e_type Y
e2e_wait_for "Ready paper in printer and press any key to continue"
e2e_keys Space
e2e_wait_file "$E2E_WORK/out-0003.pdf"
e2e_wait_settled "Customer  :"
e2e_quit
third="$E2E_WORK/out-0003.pdf"
e2e_expect_eq "pages of three copies and labels" 4 "$(pdfinfo "$third" | awk '/^Pages:/ { print $2 }')"
for page in 1 2 3; do
    e2e_expect_eq "first line of page $page" "S T A T E M E N T" \
        "$(pdftotext -layout -f $page -l $page "$third" - | sed -n 1p | sed 's/ *$//')"
done
pdftotext -f 4 -l 4 "$third" - | grep -qF "# 10 WINDOW ENVELOPE INSERT" ||
    e2e_fail "the labels sheet is not on page 4"
pdfinfo "$third" | grep -q "^Title: *JOHN Q. PUBLIC, [0-9][0-9]-[0-9][0-9]-[0-9]\{4\}$" ||
    e2e_fail "the title is not the customer and the date"
e2e_expect_eq "files beside out.pdf" "out-0001.pdf out-0002.pdf out-0003.pdf" \
    "$(cd "$E2E_WORK" && echo out*)"
e2e_expect_eq "pages of two copies" 2 \
    "$(pdfinfo "$E2E_WORK/out-0002.pdf" | awk '/^Pages:/ { print $2 }')"
[ ! -e "$E2E_WORK/PRINTER.PRN" ] || e2e_fail "PRINTER.PRN was written beside the PDF"
e2e_pass
