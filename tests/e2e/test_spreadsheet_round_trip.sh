#!/usr/bin/env bash
# The month's lines through a real spreadsheet and back (Gnumeric's ssconvert, under LC_ALL):
# --export of a folder whose lines a spreadsheet keeps, the month closed, the CSV saved by the
# spreadsheet as .xlsx and as .ods and each written back as CSV (dates as 1989/03/01, amounts
# with binary noise, no quotes, LF line ends), and that CSV imported into the closed statements:
# every line comes back as it was (date, invoice, description, charge and credit to the cent),
# and the other one, or the same again, adds nothing. No tmux.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux
if ! command -v ssconvert >/dev/null 2>&1; then
    echo "skipped: ssconvert is not installed (Debian package gnumeric; scripts/deps --test installs it)"
    exit 0
fi
cd "$E2E_WORK"
"$QUENTARO" --init >/dev/null

# statement FILE CUSTOMER LINE...: a statement file with the lines (date, invoice, description,
# charge, credit, as the file holds them).
statement() {
    local file="$1" customer="$2"
    shift 2
    printf '"%s","1 MAIN ST","SPRINGFIELD, IL",40,"L",36\r\n' "$customer" >"$file"
    local line
    for line in "$@"; do
        printf '%s\r\n' "$line" >>"$file"
    done
    for ((i = $# + 1; i <= 36; i++)); do
        printf '"","","",0,0\r\n' >>"$file"
    done
    printf '0,"",%d\r\n' $# >>"$file"
}
# Invoices without leading zeros, descriptions that read as no number and no date, amounts in
# cents: what a spreadsheet keeps.
statement ACME.STA "ACME SUPPLY CO." \
    '"03/01/89","1001","WIDGETS",61.38,0' \
    '"03/02/89","A100","-5% OFF",0,0.3' \
    '"03/03/89","","PAYMENT",0,1250' \
    '"03/31/89","1002","=SUM(A1)",19.99,0.01'
statement BAKER.STA "BAKER & SONS" \
    '"12/05/88","B1","FLOUR, 50 LB",1234567.89,0' \
    '"02/29/88","B2","LEAP DAY",0.1,0.2' \
    '"01/01/80","","@HOME",5,0'
statement COLE.STA "COLE" '"12/31/29","C1","LAST DAY",100,0'

"$QUENTARO" --export ACME.STA BAKER.STA COLE.STA >"$E2E_DIR/lines.csv" ||
    e2e_fail "the export failed"
"$QUENTARO" --close-month --as-of 03/31/89 >/dev/null || e2e_fail "the close failed"
mkdir -p "$E2E_DIR/closed"
cp ./*.STA "$E2E_DIR/closed/"

# lines CSV: the lines of an export, one a line: file, item, date, invoice, description, charge
# and credit (the balance forward rows and the balances, which the close changes, left out).
lines() {
    python3 -c '
import csv, sys
for row in csv.DictReader(open(sys.argv[1], newline="")):
    if row["Item"]:
        print("|".join(row[k] for k in ("File", "Item", "Date", "Invoice", "Description",
                                        "Charge", "Credit")))' "$1"
}

e2e_expect_eq "the lines exported" 8 "$(lines "$E2E_DIR/lines.csv" | wc -l)"
count=0
for kind in xlsx ods; do
    LC_ALL=C.UTF-8 ssconvert "$E2E_DIR/lines.csv" "$E2E_DIR/lines.$kind" >/dev/null 2>&1 ||
        e2e_fail "ssconvert could not save the CSV as .$kind"
    LC_ALL=C.UTF-8 ssconvert "$E2E_DIR/lines.$kind" "$E2E_DIR/back-$kind.csv" >/dev/null 2>&1 ||
        e2e_fail "ssconvert could not write the .$kind as CSV"
    grep -q ',1,1989/03/01,1001,WIDGETS,61.38' "$E2E_DIR/back-$kind.csv" ||
        e2e_fail "the spreadsheet's CSV is not what this test is about: $(head -n 3 \
            "$E2E_DIR/back-$kind.csv")"
    cp "$E2E_DIR/closed/"*.STA .
    rm -f IMPORT.LOG
    cp "$E2E_DIR/back-$kind.csv" BACK.CSV
    e2e_run --import BACK.CSV
    e2e_expect_eq "the messages of the import of the .$kind's CSV" "" "$(cat "$E2E_DIR/err")"
    e2e_expect_eq "its status" 0 "$status"
    "$QUENTARO" --export ACME.STA BAKER.STA COLE.STA >"$E2E_DIR/again.csv"
    e2e_expect_eq "the lines after the .$kind" "$(lines "$E2E_DIR/lines.csv")" \
        "$(lines "$E2E_DIR/again.csv")"
    count=$((count + 1))
    # The same rows again, and as the other kind wrote them: nothing is added.
    for again in xlsx ods; do
        cp "$E2E_DIR/back-$again.csv" AGAIN.CSV 2>/dev/null || continue
        cp ACME.STA "$E2E_DIR/ACME.imported"
        e2e_run --import AGAIN.CSV
        e2e_expect_eq "the .$again's CSV after the .$kind's" 0 "$status"
        grep -qx 'TOTAL         0 lines added to 0 statements, 8 rows imported before' \
            "$E2E_DIR/out" || e2e_fail "rows added again: $(tail -n 4 "$E2E_DIR/out")"
        cmp -s ACME.STA "$E2E_DIR/ACME.imported" || e2e_fail "ACME changed by the rerun"
    done
    count=$((count + 1))
done
# A two-digit year the spreadsheet reads in a window of its own (45 as 1945, where a statement's
# 45 is 2045): the row is refused with its line, never stored as another day.
statement DELTA.STA "DELTA" '"06/15/45","D1","FAR OFF",1,0'
"$QUENTARO" --export DELTA.STA >"$E2E_DIR/delta.csv" || e2e_fail "the export of DELTA failed"
"$QUENTARO" --close-month DELTA.STA --as-of 03/31/89 >/dev/null || e2e_fail "the close of DELTA"
LC_ALL=C.UTF-8 ssconvert "$E2E_DIR/delta.csv" "$E2E_DIR/delta.ods" >/dev/null 2>&1 &&
    LC_ALL=C.UTF-8 ssconvert "$E2E_DIR/delta.ods" "$E2E_DIR/delta-back.csv" >/dev/null 2>&1 ||
    e2e_fail "ssconvert could not take DELTA's CSV"
cp "$E2E_DIR/delta-back.csv" DELTA.CSV
cp DELTA.STA "$E2E_DIR/DELTA.closed"
e2e_run --import DELTA.CSV
e2e_expect_eq "the import of a year the spreadsheet reads otherwise" 2 "$status"
e2e_expect_eq "its messages" "quentaro: DELTA.CSV:3: the date \"1945/06/15\" has a year outside 1980 \
to 2079, the years of a statement's MM/DD/YY dates
quentaro: DELTA.STA: left as it is: DELTA.CSV has 1 refused row for it" "$(cat "$E2E_DIR/err")"
cmp -s DELTA.STA "$E2E_DIR/DELTA.closed" || e2e_fail "DELTA changed"
count=$((count + 1))
E2E_PASSED=$count e2e_pass
