#!/usr/bin/env bash
# The month-end in four commands on the real binary, in a working folder that holds other
# files besides the statements (notes, a picture, a printer file, the CSV the shell makes for
# the summary): print to PDF with a statement without lines first, the summary, the close, the
# import of the export; and a close while another program keeps the folder locked. No tmux
# needed.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux
cd "$E2E_WORK"
count=0

"$QUENTARO" --init >/dev/null
# ABLE has no lines and comes first in name order.
printf '"ABLE BAKERY","","",15,"L",0\r\n0,"",0\r\n' >ABLE.STA
e2e_write_statement ACME.STA "ACME SUPPLY" 100
e2e_write_statement BAKER.STA "BAKER & SONS" 0
printf 'Call ACME about the March invoice\nBuy paper\n' >notes.txt
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10' >logo.png
mkdir out
cp ACME.STA "$E2E_DIR/ACME.before"
cp BAKER.STA "$E2E_DIR/BAKER.before"

# 1. Print: the statement without lines is named and skipped, the others printed.
e2e_run --print ABLE.STA ACME.STA BAKER.STA --printer 'out/{customer}-{date}.pdf'
e2e_expect_eq "status of the print with a statement without lines" 2 "$status"
e2e_expect_eq "its message" "quentaro: ABLE.STA: no lines to print" "$(cat "$E2E_DIR/err")"
e2e_expect_eq "documents made" 2 "$(wc -l <"$E2E_DIR/out")"
grep -q '^out/ACME-SUPPLY-' "$E2E_DIR/out" || e2e_fail "no ACME document: $(cat "$E2E_DIR/out")"
grep -q '^out/BAKER-SONS-' "$E2E_DIR/out" || e2e_fail "no BAKER document: $(cat "$E2E_DIR/out")"
e2e_run --print ./*.STA --printer out/MARCH.pdf --one-pdf --copies 2
e2e_expect_eq "status of --one-pdf" 2 "$status"
e2e_expect_eq "the one document" "out/MARCH-0001.pdf" "$(cat "$E2E_DIR/out")"
if command -v pdfinfo >/dev/null 2>&1; then
    e2e_expect_eq "its pages" 4 "$(pdfinfo out/MARCH-0001.pdf | awk '/^Pages:/ { print $2 }')"
fi
# A printer file in the folder, as the screen's print leaves it.
e2e_run --print ACME.STA --printer OUT.PRN
e2e_expect_eq "print to a file" 0 "$status"
count=$((count + 1))

# 2. The summary written by the shell into the folder: the CSV is not read while it is
# written, and on the next run it is passed over with the other files that are not statements.
set +e
"$QUENTARO" --summary --csv --as-of 03/31/89 >MARCH.CSV 2>"$E2E_DIR/err"
status=$?
set -e
e2e_expect_eq "summary into the folder" 0 "$status"
e2e_expect_eq "its errors" "" "$(cat "$E2E_DIR/err")"
e2e_expect_eq "its records" 4 "$(wc -l <MARCH.CSV)"
grep -qF '"ACME.STA","ACME SUPPLY",2,"03/05/89",85.50' MARCH.CSV || e2e_fail "$(cat MARCH.CSV)"
e2e_run --summary --as-of 03/31/89
e2e_expect_eq "summary status" 0 "$status"
e2e_expect_eq "summary errors" "" "$(cat "$E2E_DIR/err")"
grep -qE '^TOTAL +3 statements +4 +\$86\.00$' "$E2E_DIR/out" ||
    e2e_fail "totals: $(cat "$E2E_DIR/out")"
e2e_expect_eq "the table's last line" \
    "4 files of the folder are not statements and were passed over." \
    "$(tail -n 1 "$E2E_DIR/out")"
e2e_run --summary ACME.STA notes.txt MISSING.STA
e2e_expect_eq "summary of named files" 2 "$status"
e2e_expect_eq "their messages" "quentaro: notes.txt: not a complete statement file (error 62)
quentaro: MISSING.STA: file not found (error 53)" "$(cat "$E2E_DIR/err")"
e2e_run --export ABLE.STA ACME.STA BAKER.STA
e2e_expect_eq "export of the named statements" 0 "$status"
cp "$E2E_DIR/out" LINES.CSV
# Without names the export takes the statements of the folder and passes over the rest
# (notes, the picture, the printer file, the CSV files).
e2e_run --export
e2e_expect_eq "export of the folder" 0 "$status"
e2e_expect_eq "its errors" "" "$(cat "$E2E_DIR/err")"
e2e_expect_eq "its lines" "$(cat LINES.CSV)" "$(cat "$E2E_DIR/out")"
count=$((count + 1))

# 3. The close: the files kept in the archive, then started afresh; a second run changes nothing.
e2e_run --close-month --as-of 03/31/89
e2e_expect_eq "close status" 0 "$status"
e2e_expect_eq "close errors" "" "$(cat "$E2E_DIR/err")"
grep -qE '^ACME\.STA +ACME SUPPLY +\$85\.50$' "$E2E_DIR/out" || e2e_fail "$(cat "$E2E_DIR/out")"
grep -qE '^ABLE\.STA +ABLE BAKERY +already closed$' "$E2E_DIR/out" ||
    e2e_fail "$(cat "$E2E_DIR/out")"
cmp -s archive/1989-03/ACME.STA "$E2E_DIR/ACME.before" || e2e_fail "ACME was not archived whole"
cmp -s archive/1989-03/BAKER.STA "$E2E_DIR/BAKER.before" || e2e_fail "BAKER was not archived whole"
[ ! -e archive/1989-03/ABLE.STA ] || e2e_fail "ABLE, without lines, was archived"
head -n 1 ACME.STA | grep -qF '"ACME SUPPLY","44 ELM ROAD","DECATUR, IL 62521",85.5,"L",2' ||
    e2e_fail "ACME does not carry its balance: $(head -n 1 ACME.STA)"
tail -n 1 ACME.STA | grep -qF '0,"",0' || e2e_fail "ACME still has lines"
before="$(ls -lR --time-style=full-iso)"
e2e_run --close-month --as-of 03/31/89
e2e_expect_eq "second close" 0 "$status"
e2e_expect_eq "the folder after the second close" "$before" "$(ls -lR --time-style=full-iso)"
count=$((count + 1))

# 4. The import of the export: a dry run writes nothing, then the lines come back.
e2e_run --import LINES.CSV --dry-run
e2e_expect_eq "dry run" 0 "$status"
e2e_expect_eq "the folder after the dry run" "$before" "$(ls -lR --time-style=full-iso)"
grep -qE '^ACME\.STA +ACME SUPPLY +2 lines to add, 2 in all$' "$E2E_DIR/out" ||
    e2e_fail "$(cat "$E2E_DIR/out")"
e2e_run --import LINES.CSV
e2e_expect_eq "import" 0 "$status"
e2e_expect_eq "import errors" "" "$(cat "$E2E_DIR/err")"
sed -n '2,3p' "$E2E_DIR/ACME.before" >"$E2E_DIR/lines.before"
sed -n '2,3p' ACME.STA >"$E2E_DIR/lines.after"
cmp -s "$E2E_DIR/lines.before" "$E2E_DIR/lines.after" ||
    e2e_fail "ACME's lines did not come back: $(cat ACME.STA)"
printf 'File,Date,Invoice,Description,Charge,Credit\r\nACME.STA,04/01/89,,PAINT,$-5,\r\n' >BAD.CSV
cp ACME.STA "$E2E_DIR/ACME.imported"
e2e_run --import BAD.CSV
e2e_expect_eq "import of a refused row" 2 "$status"
e2e_expect_eq "its messages" \
    'quentaro: BAD.CSV:2: the charge "$-5" is not a plain amount of 0 or more (such as 1250.00)
quentaro: ACME.STA: left as it is: BAD.CSV has 1 refused row for it' "$(cat "$E2E_DIR/err")"
cmp -s ACME.STA "$E2E_DIR/ACME.imported" || e2e_fail "ACME changed after a refused row"
count=$((count + 1))

# 5. Another program keeps the folder locked (flock on the folder, as the program's saves take
# it): the close waits 5 seconds for it, then names each statement and leaves it as it is.
before="$(ls -lR --time-style=full-iso)"
(
    exec 9<.
    flock 9
    touch "$E2E_DIR/locked"
    exec sleep 120
) &
holder=$!
e2e_poll "the other program's lock" test -e "$E2E_DIR/locked"
e2e_run --close-month --as-of 04/30/89
kill "$holder"
wait "$holder" 2>/dev/null || true
e2e_expect_eq "close of a locked folder" 2 "$status"
locked="not closed: another program kept its folder locked for 5 seconds"
e2e_expect_eq "its messages" "quentaro: ABLE.STA: $locked
quentaro: ACME.STA: $locked
quentaro: BAKER.STA: $locked" "$(cat "$E2E_DIR/err")"
e2e_expect_eq "the folder after it" "$before" "$(ls -lR --time-style=full-iso)"
e2e_run --close-month --as-of 04/30/89
e2e_expect_eq "the close once the lock is let go" 0 "$status"
cmp -s archive/1989-04/ACME.STA "$E2E_DIR/ACME.imported" || e2e_fail "ACME was not archived whole"
count=$((count + 1))

E2E_PASSED=$count e2e_pass
