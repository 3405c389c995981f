#!/usr/bin/env bash
# From month to month on the real binary, in one folder: the lines of each month imported, the
# month closed; October and November, then December's month-end run on January 3 with --as-of
# 12/31/26 throughout (print, summary, mail, the paper pile, the close), then January and
# February closed without --as-of. Checks the aging carried through the closes (an October
# charge unpaid on January 31 in OVER 90), the archive folders' names, the statement date that
# follows --as-of, the paper-only customer, --print --unmailed, the folder taken by default and
# a backup that is no customer. No tmux needed.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux
cd "$E2E_WORK"
count=0

"$QUENTARO" --init >/dev/null
statement() {  # FILE CUSTOMER: a statement without lines, nothing owed
    printf '"%s","1 MAIN ST","SPRINGFIELD, IL","0","L",36\r\n' "$2" >"$1"
    for _ in $(seq 36); do printf '"","","",0,0\r\n' >>"$1"; done
    printf '0,"",0\r\n' >>"$1"
}
statement ACME.STA "ACME SUPPLY"
statement BAKER.STA "BAKER & SONS"
statement COLE.STA "COLE FARMS"
printf 'File,Email,Cc\r\nACME.STA,ap@acme.example.com,\r\nBAKER.STA,baker@example.org,\r\n' >EMAIL.CSV
printf 'COLE.STA,,cole-books@example.org\r\n' >>EMAIL.CSV
printf 'Call ACME about October\n' >notes.txt
mkdir out
header='File,Date,Invoice,Description,Charge,Credit'

# import MONTH ROWS...: the month's lines from a CSV, as a spreadsheet keeps them.
import() {
    local month="$1"
    shift
    { echo "$header"; printf '%s\n' "$@"; } >"$month.CSV"
    e2e_run --import "$month.CSV"
    e2e_expect_eq "the import of $month" 0 "$status"
    e2e_expect_eq "its errors" "" "$(cat "$E2E_DIR/err")"
}
# summary_of FILE [ARGS...]: the statement's record of the summary's CSV.
summary_of() {
    local file="$1"
    shift
    e2e_run --summary --csv "$@"
    e2e_expect_eq "the summary's status" 0 "$status"
    grep "^\"$file\"," "$E2E_DIR/out" | tr -d '\r'
}

# 1. October and November: closed at each month's end.
import OCT "ACME.STA,10/05/26,A1,WIDGETS,300,0" "ACME.STA,10/20/26,A2,GADGETS,100,0" \
    "BAKER.STA,10/10/26,B1,FLOUR,50,0"
e2e_run --close-month --as-of 10/31/26
e2e_expect_eq "October's close" 0 "$status"
import NOV "ACME.STA,11/10/26,,PAYMENT,0,150" "ACME.STA,11/15/26,A3,BOLTS,80,0" \
    "BAKER.STA,11/12/26,,PAYMENT,0,50"
e2e_run --close-month --as-of 11/30/26
e2e_expect_eq "November's close" 0 "$status"
count=$((count + 1))

# 2. December, run on January 3: a backup of BAKER lies in the folder, COLE gets paper only.
import DEC "ACME.STA,12/12/26,A4,SPROCKETS,50,0" "ACME.STA,12/20/26,,PAYMENT,0,100" \
    "BAKER.STA,12/05/26,B2,YEAST,40,0" "COLE.STA,12/08/26,C1,SEED,75,0"
cp BAKER.STA BAKERB01.BAK
# The statements of the folder by default; the statement date is December 31.
e2e_run --print --printer 'out/{customer}-{date}.pdf' --as-of 12/31/26
e2e_expect_eq "the print" 0 "$status"
e2e_expect_eq "the documents" "out/ACME-SUPPLY-2026-12-31.pdf
out/BAKER-SONS-2026-12-31.pdf
out/COLE-FARMS-2026-12-31.pdf" "$(cat "$E2E_DIR/out")"
if command -v pdftotext >/dev/null 2>&1; then
    pdftotext -layout out/ACME-SUPPLY-2026-12-31.pdf - | grep -q 'STATEMENT DATE 12-31-2026' ||
        e2e_fail "the printed date: $(pdftotext -layout out/ACME-SUPPLY-2026-12-31.pdf - | head -5)"
fi
# The summary as of December 31: ACME's October charges are 61-90 days old, carried by the
# October and November copies; the backup is not summed.
e2e_expect_eq "ACME on December 31" \
    '"ACME.STA","ACME SUPPLY",2,"12/20/26",280.00,0.00,50.00,80.00,150.00,0.00,"",""' \
    "$(summary_of ACME.STA --as-of 12/31/26)"
grep -q BAKERB01 "$E2E_DIR/out" && e2e_fail "the backup was summed: $(cat "$E2E_DIR/out")"
e2e_expect_eq "the summary's records" 4 "$(wc -l <"$E2E_DIR/out")"
# The mail: ACME and BAKER sent (a stand-in transport that takes every message), COLE paper
# only; the text ages the balance as of December 31.
e2e_run --mail --from billing@example.com --as-of 12/31/26 --sendmail 'cat >>sent.eml'
e2e_expect_eq "the mail" 0 "$status"
e2e_expect_eq "its listing" "ACME.STA: sent to ap@acme.example.com
BAKER.STA: sent to baker@example.org
COLE.STA: paper only
2 statements sent, 1 paper only
4 files of the folder are not statements and were passed over." "$(cat "$E2E_DIR/out")"
grep -q '^Subject: Statement 12-31-2026$' sent.eml || e2e_fail "the subject: $(grep Subject sent.eml)"
grep -q '^  61-90 days: *\$150\.00$' sent.eml || e2e_fail "the mail's aging: $(grep days sent.eml)"
# The paper pile: what the mail did not send.
e2e_run --print --unmailed --printer out/PAPER.pdf --one-pdf --as-of 12/31/26
e2e_expect_eq "the paper pile" 0 "$status"
e2e_expect_eq "its document" "out/PAPER-0001.pdf" "$(cat "$E2E_DIR/out")"
if command -v pdftotext >/dev/null 2>&1; then
    text="$(pdftotext -layout out/PAPER-0001.pdf -)"
    grep -q 'COLE FARMS' <<<"$text" || e2e_fail "COLE is not in the paper pile"
    grep -q 'ACME SUPPLY\|BAKER & SONS' <<<"$text" && e2e_fail "a mailed statement was printed"
fi
e2e_run --close-month --as-of 12/31/26
e2e_expect_eq "December's close" 0 "$status"
[ ! -e archive/2026-12/BAKERB01.BAK ] || e2e_fail "the backup was closed"
count=$((count + 1))

# 3. January, closed without --as-of: the archive is the month of its lines, whatever today
# is, a stray February payment notwithstanding.
import JAN "ACME.STA,01/10/27,A5,NUTS,20,0" "BAKER.STA,01/15/27,B3,SALT,40,0" \
    "BAKER.STA,01/16/27,B4,SUGAR,10,0" "BAKER.STA,02/01/27,,PAYMENT,0,30"
# January 31: the October charge unpaid is OVER 90.
e2e_expect_eq "ACME on January 31" \
    '"ACME.STA","ACME SUPPLY",1,"01/10/27",300.00,0.00,20.00,50.00,80.00,150.00,"",""' \
    "$(summary_of ACME.STA --as-of 01/31/27)"
e2e_run --close-month
e2e_expect_eq "January's close" 0 "$status"
grep -q '^Closed for the next month; the files as they were are in archive/2027-01$' \
    "$E2E_DIR/out" || e2e_fail "$(cat "$E2E_DIR/out")"
count=$((count + 1))

# 4. February: a payment takes the oldest first.
import FEB "ACME.STA,02/05/27,,PAYMENT,0,60" "ACME.STA,02/10/27,A6,WASHERS,30,0"
e2e_expect_eq "ACME on February 28" \
    '"ACME.STA","ACME SUPPLY",2,"02/10/27",270.00,0.00,30.00,20.00,50.00,170.00,"",""' \
    "$(summary_of ACME.STA --as-of 02/28/27)"
e2e_run --summary --as-of 02/28/27
grep -qE '^ACME\.STA +ACME SUPPLY +2  02/10/27 +\$270\.00$' "$E2E_DIR/out" ||
    e2e_fail "the table: $(cat "$E2E_DIR/out")"
e2e_run --close-month
e2e_expect_eq "February's close" 0 "$status"
e2e_expect_eq "the archive folders" "2026-10 2026-11 2026-12 2027-01 2027-02" \
    "$(ls archive | tr '\n' ' ' | sed 's/ $//')"
count=$((count + 1))

# 5. A copy of another customer under the name explains nothing: PRIOR, marked.
cp archive/2027-02/ACME.STA "$E2E_DIR/acme.copy"
sed -i 's/ACME SUPPLY/ACME SUPPLIES/' archive/2027-02/ACME.STA
e2e_expect_eq "ACME with a spoilt copy" \
    '"ACME.STA","ACME SUPPLY",0,"",270.00,270.00,0.00,0.00,0.00,0.00,"","?"' \
    "$(summary_of ACME.STA --as-of 03/31/27)"
cp "$E2E_DIR/acme.copy" archive/2027-02/ACME.STA
count=$((count + 1))

E2E_PASSED=$count e2e_pass
