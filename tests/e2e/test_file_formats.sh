#!/usr/bin/env bash
# The files as quentaro(5) lays them out, against the real program. The statement file, the
# STATESET and the EMAIL.CSV of the page's examples are written here byte for byte as the page
# describes them (the PC characters as their code page 437 bytes, CR LF, no end-of-file byte),
# and the page, as groff renders it, shows those lines. The program loads the statement:
# --export reads its fields, the review screen (L) lists its lines and balances, and a save
# writes the same bytes back; a closing record with an own comment shows that comment. The
# default setup is what --init writes; the letterhead example prints its codes around the
# company name; MAIL.LOG gets its line in the page's five fields; --close-month leaves the
# archive file and the closed statement that the page shows.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
command -v groff >/dev/null 2>&1 || e2e_fail "groff is not installed (scripts/test installs it)"
command -v iconv >/dev/null 2>&1 || e2e_fail "iconv is not installed"

# The page as a reader sees it, each line without its indent.
page="$(sed 's|@DATADIR@|/usr/share|g' "$E2E_ROOT/man/quentaro.5.in" |
    LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou 2>/dev/null | sed 's/^ *//')"
# page_shows FILE: every line of the file (code page 437, CR LF) stands as a line of the page.
page_shows() {
    local line
    while IFS= read -r line; do
        grep -qxF -- "$line" <<<"$page" || e2e_fail "quentaro(5) does not show the line: $line"
    done < <(tr -d '\r' <"$1" | iconv -f CP437 -t UTF-8)
}

# The statement of the page's example: three lines, the slots 4 to 36 empty; Ü, É and ½ are
# the bytes 154, 144 and 171.
# statement FILE CLOSING: the example with the given closing record.
statement() {
    local slot
    {
        printf '"COLE, M\x9aLLER & CO.","7 RUE DES \x90COLES","QU\x90BEC, QC G1R 4P5",150.25,"L",36\r\n'
        printf '"03/01/89","A1001","NAILS 1\xab IN.",12.5,0\r\n'
        printf '"03/05/89","","FREIGHT",5E-002,0\r\n'
        printf '"03/10/89","R9","PAYMENT",0,100\r\n'
        for ((slot = 4; slot <= 36; slot++)); do
            printf '"","","",0,0\r\n'
        done
        printf '%s\r\n' "$2"
    } >"$1"
}
statement "$E2E_WORK/COLE.STA" '0,"",3'
statement "$E2E_WORK/OWN.STA" '1,"Pay by the 15th, please",3'
head -n 5 "$E2E_WORK/COLE.STA" >"$E2E_DIR/shown"
tail -n 1 "$E2E_WORK/COLE.STA" >>"$E2E_DIR/shown"
tail -n 1 "$E2E_WORK/OWN.STA" >>"$E2E_DIR/shown"
page_shows "$E2E_DIR/shown"

# The default setup: the page's eight records are the bytes --init writes.
printf '"3","","","","","","","N",""\r\n"","","","",""\r\n0,0,0,0,0,0,0,0,0\r\n0,0,0,0\r\n' \
    >"$E2E_WORK/STATESET"
printf '""\r\n""\r\n""\r\n""\r\n' >>"$E2E_WORK/STATESET"
page_shows "$E2E_WORK/STATESET"
"$QUENTARO" --init --dir "$E2E_DIR/fresh" >/dev/null 2>&1 || e2e_fail "--init failed"
cmp -s "$E2E_WORK/STATESET" "$E2E_DIR/fresh/STATESET" ||
    e2e_fail "the page's default STATESET is not what --init writes"
E2E_PASSED=1

# --export reads every field: the customer's PC characters as UTF-8, the amounts, the balances.
cd "$E2E_WORK"
e2e_run --export COLE.STA
e2e_expect_eq "--export status" 0 "$status"
e2e_expect_eq "--export of the page's statement" \
    '"File","Customer","Item","Date","Invoice","Description","Charge","Credit","Balance"
"COLE.STA","COLE, MÜLLER & CO.",,,,"Balance Forward",,,150.25
"COLE.STA","COLE, MÜLLER & CO.",1,"03/01/89","A1001","NAILS 1½ IN.",12.50,0.00,162.75
"COLE.STA","COLE, MÜLLER & CO.",2,"03/05/89","","FREIGHT",0.05,0.00,162.80
"COLE.STA","COLE, MÜLLER & CO.",3,"03/10/89","R9","PAYMENT",0.00,100.00,62.80' \
    "$(tr -d '\r' <"$E2E_DIR/out")"
E2E_PASSED=2

# On the screen: L loads it, the review lists the lines with the balances the page gives, and
# the comment for a balance owed; saved under another name it is the same bytes. With the own
# comment's closing record, that comment closes the review.
e2e_open_menu
e2e_load COLE.STA
# The amounts end at columns 54 (charge), 66 (credit) and 79 (balance).
e2e_expect_eq "review row 3" "$(e2e_row_with 24 "Balance Forward" 73 '$150.25')" "$(e2e_row 3)"
e2e_expect_eq "review row 4" \
    "$(e2e_row_with 2 1 6 03/01/89 16 A1001 24 "NAILS 1½ IN." 49 '$12.50' 73 '$162.75')" \
    "$(e2e_row 4)"
e2e_expect_eq "review row 5" "$(e2e_row_with 2 2 6 03/05/89 24 FREIGHT 50 '$0.05' 73 '$162.80')" \
    "$(e2e_row 5)"
e2e_expect_eq "review row 6" \
    "$(e2e_row_with 2 3 6 03/10/89 16 R9 24 PAYMENT 60 '$100.00' 74 '$62.80')" "$(e2e_row 6)"
e2e_expect_eq "review row 7" "" "$(e2e_row 7)"
e2e_expect_eq "closing comment" "Please pay last amount in 'Balance' column." "$(e2e_row 23)"
e2e_type M
e2e_wait_settled "Customer  :  COLE, MÜLLER & CO."
e2e_screen_has "7 RUE DES ÉCOLES" || e2e_fail "the menu does not show the street"
e2e_save COPY.STA
e2e_wait_settled "Customer  :  COLE, MÜLLER & CO."
e2e_load OWN.STA
e2e_expect_eq "own comment" "Pay by the 15th, please" "$(e2e_row 23)"
e2e_type M
e2e_wait_settled "Customer  :  COLE, MÜLLER & CO."
e2e_quit
cmp -s COPY.STA COLE.STA || e2e_fail "the saved statement is not the bytes it was loaded from"
rm COPY.STA OWN.STA
E2E_PASSED=3

# The page's letterhead example: each copy begins with the title and, from column 40, the
# expanded code, the company name and the stop code; the disclaimer line is printed.
printf '"3","ACME SUPPLY CO.","12 MAIN STREET","SPRINGFIELD, IL 62701","(217) 555-0100","","","Y",""\r\n' \
    >STATESET
printf '"","N","N","N","N"\r\n0,0,0,0,0,14,20,15,18\r\n0,0,0,0\r\n' >>STATESET
printf '"All accounts are due by the 10th of the month."\r\n""\r\n""\r\n""\r\n' >>STATESET
page_shows STATESET
e2e_run --print COLE.STA
e2e_expect_eq "--print status" 0 "$status"
e2e_expect_eq "the first printed line" \
    "$(printf 'S T A T E M E N T%22s\016ACME SUPPLY CO.\024\r' '')" "$(head -n 1 PRINTER.PRN)"
e2e_expect_eq "the street in condensed print" \
    1 "$(grep -ac "$(printf '\01712 MAIN STREET\022')" PRINTER.PRN)"
e2e_expect_eq "the disclaimer" 1 "$(grep -acxF "$(printf 'All accounts are due by the 10th of the month.\r')" PRINTER.PRN)"
E2E_PASSED=4

# EMAIL.CSV as the page's example; MAIL.LOG's line in its five fields. The mail command only
# takes the message here (test_mail.sh sends through a real mail server).
printf 'File,Email,Cc\r\nACME.STA,ap@acme.example.com,\r\n' >EMAIL.CSV
printf 'COLE.STA,cole@example.org,"books@example.org; boss@example.org"\r\nDELTA.STA,,\r\n' >>EMAIL.CSV
page_shows EMAIL.CSV
e2e_run --mail COLE.STA --from billing@example.com --as-of 03/31/26 --sendmail 'cat >/dev/null'
e2e_expect_eq "--mail status" 0 "$status"
digest="$(sha256sum COLE.STA | cut -d ' ' -f 1)"
logged="$(cat MAIL.LOG)"
[[ "$logged" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\ [+-][0-9]{4}$'\t'COLE\.STA$'\t'sha256:$digest$'\t'cole@example\.org$'\t'\<[0-9a-f]{32}@example\.com\>$ ]] ||
    e2e_fail "MAIL.LOG is not the line the page lays out: $logged"
# The page's example line is that of the example statement: its digest, and a Message-ID of the
# same form (the digest of the message itself depends on the PDF library's version).
grep -qxF "sha256:$digest" <<<"$page" || e2e_fail "quentaro(5)'s MAIL.LOG example has another digest"
grep -qxE '<[0-9a-f]{32}@example\.com>' <<<"$page" ||
    e2e_fail "quentaro(5)'s MAIL.LOG example has no Message-ID of the form the program makes"
e2e_expect_eq "MAIL.LOG ends with a line feed" 1 "$(wc -l <MAIL.LOG)"
E2E_PASSED=5

# The close: the archive file is the statement as it was, the statement the page's closed one.
cp COLE.STA "$E2E_DIR/before"
e2e_run --close-month COLE.STA --as-of 03/31/89
e2e_expect_eq "--close-month status" 0 "$status"
cmp -s archive/1989-03/COLE.STA "$E2E_DIR/before" ||
    e2e_fail "archive/1989-03/COLE.STA is not the statement as it was"
head -n 1 COLE.STA >"$E2E_DIR/closed"
page_shows "$E2E_DIR/closed"
e2e_expect_eq "the closed statement" \
    "$(printf '"COLE, M\x9aLLER & CO.","7 RUE DES \x90COLES","QU\x90BEC, QC G1R 4P5",62.80000000000001,"L",36\r\n'
    for ((slot = 1; slot <= 36; slot++)); do printf '"","","",0,0\r\n'; done
    printf '0,"",0\r')" "$(cat COLE.STA)"
E2E_PASSED=6

# The import after the close: IMPORT.LOG gets the line of the page's example in its seven fields
# (the time of the run in the first), the PC character as UTF-8.
printf 'File,Date,Invoice,Description,Charge,Credit\r\nCOLE.STA,04/01/89,A1002,NAILS 1\xc2\xbd IN.,12.50,\r\n' \
    >APRIL.CSV
e2e_run --import APRIL.CSV
e2e_expect_eq "--import status" 0 "$status"
logged="$(cat IMPORT.LOG)"
[[ "$logged" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\ [+-][0-9]{4}$'\t' ]] ||
    e2e_fail "IMPORT.LOG does not begin with the time the page lays out: $logged"
e2e_expect_eq "IMPORT.LOG ends with a line feed" 1 "$(wc -l <IMPORT.LOG)"
shown="2026-03-31 10:15:02 +0200"$'\n'"$(tr '\t' '\n' <<<"${logged#*$'\t'}")"
[[ "$page" == *"$shown"* ]] || e2e_fail "quentaro(5) does not show the line of IMPORT.LOG: $logged"
E2E_PASSED=7 e2e_pass
